#include "preview_texture.h"

namespace tavio {

bool TavioPreviewTexture::copyPixels(toolkit::PixelBuffer& buffer) {
  bool copied = false;
  _pipeline.ReadPreview([&](const BgraImage& preview) {
    if (preview.width < 1 || preview.height < 1) return;
    const size_t bytes = static_cast<size_t>(preview.width) * static_cast<size_t>(preview.height) * 4;
    if (preview.pixels.size() < bytes) return;
    buffer.width = preview.width;
    buffer.height = preview.height;
    buffer.pixels.assign(preview.pixels.begin(), preview.pixels.begin() + static_cast<ptrdiff_t>(bytes));
    copied = true;
  });
  return copied;
}

}  // namespace tavio
