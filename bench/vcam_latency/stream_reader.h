// The lean camera reader of the latency benchmark: a native PipeWire input stream, as a meeting
// application opens a camera, asking for BGRx at one size from the node of that name. Each
// buffer is looked at where PipeWire hands it over (on PipeWire's data thread): the frame number
// stamped into its top-left block and the time it arrived are kept, the pixels are not copied.
// start, next and stop belong to one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vcambench {

// The frame number a 16 x 16 top-left block carries (blue = low byte, green = high byte).
uint32_t ReadStamp(const uint8_t* bgrx);

class StreamReader {
 public:
  struct Arrival {
    uint32_t stamp = 0;
    std::chrono::steady_clock::time_point arrived;
  };

  StreamReader(std::string target, int width, int height);
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  bool start(std::string* error);
  // The next frame's arrival, or none after the timeout.
  std::optional<Arrival> next(std::chrono::milliseconds timeout);
  // Disconnects the stream, as an application closes the camera; harmless when not started.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vcambench
