/*
 * Hands the latest preview frame to the drawing thread by exchanging buffers: a free or new one is
 * filled and given out, and the caller's previous storage is kept for a later copy.
 */
#include "preview_texture.h"

#include <cstring>
#include <utility>

namespace tavio {

bool TavioPreviewTexture::copyPixels(toolkit::PixelBuffer& buffer) {
  bool copied = false;
  _pipeline.ReadPreview([&](const Image& preview) {
    const int32_t w = preview.width;
    const int32_t h = preview.height;
    if (w < 1 || h < 1) return;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (preview.pixels.size() < bytes) return;
    if (w != _poolW || h != _poolH) {
      // Every pooled buffer must hold exactly one frame, since the copy below does not resize a
      // reused one.
      _pool.clear();
      _poolW = w;
      _poolH = h;
    }
    std::vector<uint8_t> next;
    if (_pool.empty()) {
      next.resize(bytes);
    } else {
      next = std::move(_pool.back());
      _pool.pop_back();
    }
    std::memcpy(next.data(), preview.pixels.data(), bytes);
    // Storage of another size fails this test and is freed by the assignment below.
    if (buffer.width == w && buffer.height == h && buffer.pixels.size() == bytes && _pool.size() < kPoolCapacity) {
      _pool.push_back(std::move(buffer.pixels));
    }
    buffer.width = w;
    buffer.height = h;
    buffer.pixels = std::move(next);
    copied = true;
  });
  return copied;
}

}  // namespace tavio
