/*
 * Supplies a monotonic clock in nanoseconds and zero-filled BGRA pixel buffers that free
 * themselves.
 */
#include "tavio/camera/sample_buffer.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

namespace tavio::camera {

uint64_t hostTimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}

std::shared_ptr<PixelBuffer> makePixelBuffer(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  // Rows are rounded up to 64 bytes, which also makes size the multiple of 64 that aligned_alloc
  // asks for: width 65 needs 260 bytes and gets 320.
  int32_t stride = (width * 4 + 63) & ~63;
  size_t size = size_t(stride) * size_t(height);
  auto* pixels = static_cast<uint8_t*>(std::aligned_alloc(64, size));
  if (!pixels) return nullptr;
  std::memset(pixels, 0, size);
  auto* buffer = new PixelBuffer{width, height, stride, kPixelFormatBGRA, pixels};
  return std::shared_ptr<PixelBuffer>(buffer, [](PixelBuffer* b) {
    std::free(b->data);
    delete b;
  });
}

}  // namespace tavio::camera
