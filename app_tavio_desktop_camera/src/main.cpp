// tavio-camera: serves the "Tavio Camera" device to the Tavio receiver and publishes what it
// receives as a PipeWire camera (and on a v4l2loopback device labelled "Tavio Camera").
// It ends on SIGINT or SIGTERM, when PipeWire goes away (status 1, so that a service manager
// starts it afresh), and when its socket or runtime directory is removed (nobody can reach it).
#include <pipewire/pipewire.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "loopback_output.h"
#include "pipewire_output.h"
#include "provider_source.h"
#include "tavio/camera/extension_log.h"
#include "tavio/camera/runtime_dir.h"

namespace {

// Lives as long as the process.
std::unique_ptr<tavio::camera::ProviderSource> gProviderSource;

// Watches the directory that holds the device's socket; -1 when it cannot.
int watchSocketDirectory(const std::string& dir) {
  int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return -1;
  if (::inotify_add_watch(fd, dir.c_str(), IN_DELETE_SELF | IN_MOVE_SELF | IN_DELETE | IN_MOVED_FROM) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the events say the socket is unreachable: it, its directory or the file system went.
bool socketGone(int watch, const std::string& socketName) {
  alignas(inotify_event) char events[4096];
  ssize_t n = ::read(watch, events, sizeof(events));
  if (n <= 0) return false;
  for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
    if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) return true;
    if ((e->mask & (IN_DELETE | IN_MOVED_FROM)) && e->len > 0 && socketName == e->name) return true;
    at += ssize_t(sizeof(inotify_event) + e->len);
  }
  return false;
}

}  // namespace

int main() {
  using namespace tavio::camera;
  // Marks where this run's lines begin in a log shared with earlier runs.
  std::fprintf(stderr, "%s\n", extensionStartLine(::getpid()).c_str());
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // every thread inherits this
  std::signal(SIGPIPE, SIG_IGN);
  const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
  const int pipewireLost = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (signals < 0 || pipewireLost < 0) {
    std::fprintf(stderr, "Tavio Camera: cannot wait for events: %s\n", std::strerror(errno));
    return 1;
  }

  std::string error;
  gProviderSource = ProviderSource::create(&error);
  if (!gProviderSource) {
    std::fprintf(stderr, "Tavio Camera: %s\n", error.c_str());
    return 1;
  }
  ExtensionStream& output = *gProviderSource->deviceSource->source->stream;

  pw_init(nullptr, nullptr);
  auto pipewire = PipeWireOutput::create(
      output,
      [pipewireLost] {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(pipewireLost, &one, sizeof(one));
      },
      &error);
  if (!pipewire) {
    std::fprintf(stderr, "Tavio Camera: cannot publish the camera: %s\n", error.c_str());
    return 1;
  }

  std::shared_ptr<LoopbackOutput> loopback;
  if (std::string path = findLoopbackDevice(); !path.empty()) {
    loopback = LoopbackOutput::open(path, &error);
    if (loopback) {
      output.addReader([loopback](const SampleBuffer& buffer) { loopback->write(buffer); });
      gProviderSource->deviceSource->setForwardWithoutReaders(true);
      std::fprintf(stderr, "tavio-camera: writing to %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "tavio-camera: %s\n", error.c_str());
    }
  }

  if (!gProviderSource->provider->startService(&error)) {
    std::fprintf(stderr, "Tavio Camera: cannot start the camera service: %s\n", error.c_str());
    return 1;
  }
  std::string directory;
  if (runtimeDirectory(&directory, &error)) directory += "/tavio-camera";
  const std::string socketName = std::string(Tavio::deviceID) + ".sock";
  const int watch = watchSocketDirectory(directory);
  if (watch < 0) std::fprintf(stderr, "tavio-camera: cannot watch the socket directory: %s\n", std::strerror(errno));
  // Gone before the watch began: no event will tell.
  bool unreachable = ::access((directory + "/" + socketName).c_str(), F_OK) != 0;
  std::fprintf(stderr, "tavio-camera: serving %s\n", std::string(kDeviceName).c_str());

  int status = 0;
  while (!unreachable) {
    pollfd fds[3] = {{signals, POLLIN, 0}, {pipewireLost, POLLIN, 0}, {watch, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "tavio-camera: poll: %s\n", std::strerror(errno));
      status = 1;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents) {
      std::fprintf(stderr, "tavio-camera: PipeWire went away: exiting\n");
      status = 1;
      break;
    }
    unreachable = fds[2].revents && socketGone(watch, socketName);
  }
  if (unreachable) std::fprintf(stderr, "tavio-camera: the runtime directory %s is gone: exiting\n", directory.c_str());
  // Cut the ties between the device and its outputs before either goes away.
  pipewire->detach();
  gProviderSource.reset();
  pipewire.reset();
  loopback.reset();
  pw_deinit();
  return status;
}
