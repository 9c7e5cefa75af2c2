/*
 * Fits one BGRA picture into another of a different size and recycles buffers for such pictures. A
 * transfer works out the centred rectangle that keeps the picture's shape, blackens the target
 * around it, then scales straight into it. Pool buffers return by themselves: the pointer handed
 * out carries a deleter that puts the storage back on the free list, which it reaches weakly, so a
 * buffer may outlive the pool.
 */
#include "pixel_transfer.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

namespace tavio::camera {

namespace {
constexpr uint32_t kOpaqueBlack = 0xff000000;  // B, G, R = 0, A = 255
}

Rect letterboxRect(Size source, Size target) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) return {};
  int64_t sw = source.width, sh = source.height, tw = target.width, th = target.height;
  Rect r;
  // Cross products compare the ratios without division. 640 x 480 into 1280 x 720 gives 460800 <
  // 614400, so the height stays 720 and the width becomes (460800 + 240) / 480 = 960, with x =
  // 160.
  if (sw * th >= tw * sh) {  // wider than the target (or equal): bars above and below
    r.width = target.width;
    r.height = int32_t((sh * tw + sw / 2) / sw);
  } else {
    r.height = target.height;
    r.width = int32_t((sw * th + sh / 2) / sh);
  }
  r.x = (target.width - r.width) / 2;
  r.y = (target.height - r.height) / 2;
  return r;
}

bool PixelTransfer::transfer(const PixelBuffer& source, PixelBuffer& target) const {
  if (!source.data || !target.data || source.pixelFormat != kPixelFormatBGRA ||
      target.pixelFormat != kPixelFormatBGRA)
    return false;
  Rect r = letterboxRect({source.width, source.height}, {target.width, target.height});
  // An extremely thin source can round to nothing: 10000 x 1 into 100 x 100 gives height 5100 /
  // 10000 = 0.
  if (r.width <= 0 || r.height <= 0) return false;
  auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w > 0 && h > 0) libyuv::ARGBRect(target.data, target.stride, x, y, w, h, kOpaqueBlack);
  };
  fill(0, 0, target.width, r.y);
  fill(0, r.y + r.height, target.width, target.height - r.y - r.height);
  fill(0, r.y, r.x, r.height);
  fill(r.x + r.width, r.y, target.width - r.x - r.width, r.height);
  uint8_t* dst = target.data + size_t(r.y) * target.stride + size_t(r.x) * 4;
  return libyuv::ARGBScale(source.data, source.stride, source.width, source.height, dst, target.stride, r.width,
                           r.height, libyuv::kFilterBilinear) == 0;
}

PixelBufferPool::PixelBufferPool(Size size) : size_(size), shared_(std::make_shared<Shared>()) {}

std::shared_ptr<PixelBuffer> PixelBufferPool::take() {
  std::shared_ptr<PixelBuffer> storage;
  {
    std::lock_guard lock(shared_->lock);
    if (!shared_->free.empty()) {
      // A recycled buffer still holds its old picture, so the taker must overwrite all of it.
      storage = std::move(shared_->free.back());
      shared_->free.pop_back();
    }
  }
  if (!storage) {
    storage = makePixelBuffer(size_.width, size_.height);
    if (!storage) return nullptr;
    std::lock_guard lock(shared_->lock);
    ++shared_->created;
  }
  // Hand out an alias whose end puts the storage back (or frees it, once the pool is gone).
  std::weak_ptr<Shared> home = shared_;
  PixelBuffer* raw = storage.get();
  return std::shared_ptr<PixelBuffer>(raw, [home, storage](PixelBuffer*) mutable {
    if (auto shared = home.lock()) {
      std::lock_guard lock(shared->lock);
      shared->free.push_back(std::move(storage));
    }
  });
}

size_t PixelBufferPool::created() const {
  std::lock_guard lock(shared_->lock);
  return shared_->created;
}

}  // namespace tavio::camera
