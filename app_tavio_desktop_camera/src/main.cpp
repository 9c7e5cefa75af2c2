// tavio-camera: serves the "Tavio Camera" device to the Tavio receiver and publishes what it
// receives as a PipeWire camera (and on a v4l2loopback device labelled "Tavio Camera").
#include <pipewire/pipewire.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "loopback_output.h"
#include "pipewire_output.h"
#include "provider_source.h"

namespace {
// Lives as long as the process.
std::unique_ptr<tavio::camera::ProviderSource> gProviderSource;
}  // namespace

int main() {
  using namespace tavio::camera;
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // every thread inherits this
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  gProviderSource = ProviderSource::create(&error);
  if (!gProviderSource) {
    std::fprintf(stderr, "Tavio Camera: %s\n", error.c_str());
    return 1;
  }
  ExtensionStream& output = *gProviderSource->deviceSource->source->stream;

  pw_init(nullptr, nullptr);
  auto pipewire = PipeWireOutput::create(output, &error);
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
  std::printf("tavio-camera: serving %s\n", std::string(kDeviceName).c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Cut the ties between the device and its outputs before either goes away.
  pipewire->detach();
  gProviderSource.reset();
  pipewire.reset();
  loopback.reset();
  pw_deinit();
  return 0;
}
