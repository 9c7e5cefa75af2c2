// Scaling between BGRA buffers with libyuv, letterboxed: the whole picture kept, centred, with
// black bars where the aspect ratios differ; and the pool the scaled frames come from.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "tavio/camera/sample_buffer.h"

namespace tavio::camera {

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Where a source of that size lands inside the target, letterboxed and centred.
Rect letterboxRect(Size source, Size target);

// libyuv's bilinear ARGB filter (this version) loses up to 2 levels in each channel, alpha
// included (255 becomes 253); readers take the output as BGRx or YUV, so alpha is not used.
class PixelTransfer {
 public:
  // Scales source into target's whole area; false when either is empty or not BGRA.
  bool transfer(const PixelBuffer& source, PixelBuffer& target) const;
};

// Buffers of one size; a buffer whose last reference goes returns here for reuse.
class PixelBufferPool {
 public:
  explicit PixelBufferPool(Size size);
  Size size() const { return size_; }
  std::shared_ptr<PixelBuffer> take();
  // Buffers made since the pool was created (recycled ones are not counted again).
  size_t created() const;

 private:
  struct Shared {
    std::mutex lock;
    std::vector<std::shared_ptr<PixelBuffer>> free;
    size_t created = 0;
  };
  const Size size_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tavio::camera
