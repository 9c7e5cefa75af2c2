#include "gst_video_renderer.h"

#include <cstring>

#include "frame_tap.h"

namespace lumacast {

GstVideoRenderer::~GstVideoRenderer() { dispose(); }

std::int64_t GstVideoRenderer::initialize() {
  if (textureId_ == 0) textureId_ = registry_.registerTexture(this);
  return textureId_;
}

void GstVideoRenderer::setSource(std::shared_ptr<MediaStream> stream) {
  if (source_) source_->removeListener(this);
  source_ = std::dynamic_pointer_cast<GstStream>(stream);
  if (source_) source_->addListener(this);
}

void GstVideoRenderer::dispose() {
  setSource(nullptr);
  if (textureId_ != 0) registry_.unregisterTexture(textureId_);
  textureId_ = 0;
}

void GstVideoRenderer::onFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                               std::int32_t bytesPerRow) {
  {
    std::lock_guard guard(mutex_);
    latest_.width = width;
    latest_.height = height;
    latest_.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::int32_t row = 0; row < height; ++row) {
      std::memcpy(latest_.pixels.data() + static_cast<std::size_t>(row) * width * 4,
                  pixels + static_cast<std::size_t>(row) * bytesPerRow, static_cast<std::size_t>(width) * 4);
    }
  }
  // The answer leaves out the orientation extension, so senders rotate before encoding.
  frame_tap::deliver(textureId_, pixels, width, height, bytesPerRow, 0);
  registry_.markTextureFrameAvailable(textureId_);
}

bool GstVideoRenderer::copyPixels(toolkit::PixelBuffer& buffer) {
  std::lock_guard guard(mutex_);
  if (latest_.pixels.empty()) return false;
  buffer.width = latest_.width;
  buffer.height = latest_.height;
  buffer.pixels.assign(latest_.pixels.begin(), latest_.pixels.end());
  return true;
}

}  // namespace lumacast
