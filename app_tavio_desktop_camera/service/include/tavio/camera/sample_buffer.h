// Pixel buffers and sample buffers as they travel through the camera service.
#pragma once

#include <cstdint>
#include <memory>

#include "tavio/camera/identifiers.h"

namespace tavio::camera {

// A BGRA picture. Whoever holds the last reference frees or recycles the pixels; receivers of a
// shared buffer never write into it.
struct PixelBuffer {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // bytes per row
  uint32_t pixelFormat = kPixelFormatBGRA;
  uint8_t* data = nullptr;
};
using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

struct SampleBuffer {
  PixelBufferRef image;
  uint64_t hostTimeNs = 0;  // presentation time on the host clock
};

// The host clock: CLOCK_MONOTONIC in nanoseconds (the clock PipeWire uses too).
uint64_t hostTimeNs();

// A zeroed heap buffer, rows 64-byte aligned.
std::shared_ptr<PixelBuffer> makePixelBuffer(int32_t width, int32_t height);

}  // namespace tavio::camera
