// Reads the system camera as an ordinary application does: gst-launch-1.0 with pipewiresrc,
// converted to BGRx and written raw to a pipe; each frame is stamped when its last byte arrives.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavio::camera::testing {

class GstFrameReader {
 public:
  struct Frame {
    std::vector<uint8_t> pixels;  // BGRx rows, width * 4 bytes each
    std::chrono::steady_clock::time_point arrived;
  };

  // format: the format the reader asks PipeWire for ("BGRx" or "I420"); numBuffers -1: unbounded.
  GstFrameReader(std::string target, int width, int height, std::string format = "BGRx", int numBuffers = -1);
  ~GstFrameReader();
  GstFrameReader(const GstFrameReader&) = delete;
  GstFrameReader& operator=(const GstFrameReader&) = delete;

  bool start(std::string* error);
  // The next frame, or none after the timeout or the end of the stream.
  std::optional<Frame> next(std::chrono::milliseconds timeout);
  // Ends the reader process with that signal and waits for it. SIGINT stops gst-launch's
  // pipeline in order, as an application closes a camera (one that has not ended 5 s later is
  // killed); SIGKILL is a reader that dies holding buffers.
  void stop(int signal = 2);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void readLoop(int fd);

  const std::string target_, format_;
  const int width_, height_, numBuffers_;
  pid_t pid_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Frame> frames_;
  bool ended_ = false;
};

// BGRx pixel at (x, y) of a frame read above.
inline const uint8_t* at(const GstFrameReader::Frame& f, int width, int x, int y) {
  return f.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
}

}  // namespace tavio::camera::testing
