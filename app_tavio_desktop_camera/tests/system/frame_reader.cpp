/*
 * Runs a child process whose standard output is a pipe and cuts that byte stream into frames of
 * fixed size. start() spawns the child and a thread running readLoop(), which fills frames_ under
 * mutex_; next() takes the oldest frame from it on the caller's thread. stop(), also run by the
 * destructor, ends the child first and then joins the thread. An object serves one run, since
 * ended_ is never reset.
 */
#include "frame_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tavio::camera::testing {

GstFrameReader::GstFrameReader(std::string target, int width, int height, std::string format, int numBuffers)
    : target_(std::move(target)), format_(std::move(format)), width_(width), height_(height),
      numBuffers_(numBuffers) {}

GstFrameReader::~GstFrameReader() { stop(); }

bool GstFrameReader::start(std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // Asks for a 1 MiB pipe. A 1280 x 720 frame is 3,686,400 bytes, so it still takes several reads.
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
  std::vector<std::string> args{"gst-launch-1.0",
                                "-q",
                                "pipewiresrc",
                                "target-object=" + target_,
                                "num-buffers=" + std::to_string(numBuffers_),
                                "!",
                                "video/x-raw,format=" + format_ + ",width=" + std::to_string(width_) +
                                    ",height=" + std::to_string(height_),
                                "!",
                                "videoconvert",
                                "!",
                                "video/x-raw,format=BGRx",
                                "!",
                                "fdsink",
                                "fd=1",
                                "sync=false"};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 1 loses close-on-exec, so it survives the exec while both original pipe
  // ends close.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  int rc = posix_spawnp(&pid_, "gst-launch-1.0", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child must hold the only write end, or read() would never report the end of the stream.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    pid_ = -1;
    *error = std::string("cannot start gst-launch-1.0: ") + std::strerror(rc);
    return false;
  }
  thread_ = std::thread([this, fd = fds[0]] { readLoop(fd); });
  return true;
}

void GstFrameReader::readLoop(int fd) {
  const size_t frameBytes = size_t(width_) * size_t(height_) * 4;
  for (;;) {
    Frame frame;
    frame.pixels.resize(frameBytes);
    size_t got = 0;
    while (got < frameBytes) {
      ssize_t n = read(fd, frame.pixels.data() + got, frameBytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    // A frame cut short by the end of the stream is dropped.
    if (got < frameBytes) break;
    frame.arrived = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
    arrived_.notify_all();
  }
  close(fd);
  std::lock_guard lock(mutex_);
  ended_ = true;
  arrived_.notify_all();
}

std::optional<GstFrameReader::Frame> GstFrameReader::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, timeout, [&] { return !frames_.empty() || ended_; });
  // Frames queued before the end are still handed out; none is returned only once the queue is
  // empty.
  if (frames_.empty()) return std::nullopt;
  Frame f = std::move(frames_.front());
  frames_.pop_front();
  return f;
}

void GstFrameReader::stop(int signal) {
  if (pid_ > 0) {
    kill(pid_, signal);
    // Polls every 50 ms, so the 100th wait falls at about 5 s.
    for (int waited = 0; waitpid(pid_, nullptr, WNOHANG) == 0; ++waited) {
      if (waited == 100) kill(pid_, SIGKILL);
      usleep(50'000);
    }
    pid_ = -1;
  }
  // Joined after the child is reaped: its exit closes the write end, which lets readLoop() return.
  if (thread_.joinable()) thread_.join();
}

}  // namespace tavio::camera::testing
