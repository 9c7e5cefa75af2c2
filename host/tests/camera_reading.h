// Reading "Tavio Camera" from a test of the assembled receiver: the reader runs on a thread of
// its own while the app's loop keeps running on the test's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "camera_colour.h"
#include "event_loop.h"

namespace cameracolour {

// With `whileStreaming`, the reader keeps streaming after the wanted frame until that holds as well.
inline bool readFromCamera(int width, int height, bool (*wanted)(const Colour&), std::chrono::seconds limit,
                           const std::function<bool()>& whileStreaming = {}) {
  using namespace std::chrono_literals;
  GstFrameReader reader("tavio-camera", width, height);
  std::string error;
  if (!reader.start(&error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::atomic<bool> done{false};
  bool found = false;
  std::thread reading([&] {
    found = readUntil(reader, wanted, limit);
    done = true;
  });
  while (!done) testsupport::pump(100ms);
  reading.join();
  if (found && whileStreaming) return testsupport::waitUntil(whileStreaming, 10s);
  return found;
}

}  // namespace cameracolour
