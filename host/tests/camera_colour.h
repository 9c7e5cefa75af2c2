// What a reader of the system camera sees, for tests that bring a Chromium phone: the fake
// camera's picture is dark green with a light-green wedge; the app's placeholder is a dark
// blue-grey gradient with light text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "frame_reader.h"

namespace cameracolour {

using tavio::camera::testing::GstFrameReader;

struct Colour {
  double red = 0, green = 0, blue = 0;
};

inline Colour average(const GstFrameReader::Frame& frame, int width, int height) {
  Colour sum;
  int samples = 0;
  for (int y = 4; y < height; y += 16) {
    for (int x = 4; x < width; x += 16) {
      const uint8_t* pixel = tavio::camera::testing::at(frame, width, x, y);
      sum.blue += pixel[0];
      sum.green += pixel[1];
      sum.red += pixel[2];
      ++samples;
    }
  }
  return {sum.red / samples, sum.green / samples, sum.blue / samples};
}

inline bool isGreen(const Colour& c) { return c.green > 40 && c.green > 1.5 * c.red && c.green > 1.5 * c.blue; }
// #0B0F17 to #141B26 and back, a little lighter on average for the text.
inline bool isPlaceholder(const Colour& c) {
  return c.red >= 4 && c.blue < 64 && c.blue > c.red + 6 && c.blue > c.green;
}

// Reads the camera until a frame satisfies the predicate or the limit passes.
inline bool readUntil(GstFrameReader& reader, bool (*wanted)(const Colour&), std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto frame = reader.next(std::chrono::seconds(2));
    if (frame && wanted(average(*frame, reader.width(), reader.height()))) return true;
  }
  return false;
}

// Reads "Tavio Camera" at that size until a frame satisfies the predicate or the limit passes.
inline bool readsAs(int width, int height, bool (*wanted)(const Colour&), std::chrono::seconds limit) {
  GstFrameReader reader("tavio-camera", width, height);
  std::string error;
  if (!reader.start(&error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return readUntil(reader, wanted, limit);
}

}  // namespace cameracolour
