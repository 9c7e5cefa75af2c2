/*
 * Holds a reference to the newest frame and copies its pixels only on request. onFrame, on the
 * streaming thread, swaps the frame in, feeds the frame tap and marks the texture; copyPixels
 * later packs that frame into the caller's buffer. The mutex guards just the latest_ pointer, so
 * initialize has to come before setSource: onFrame reads textureId_ without a lock.
 */
#include "gst_video_renderer.h"

#include <gst/video/video.h>

#include <cstring>
#include <utility>

#include "frame_tap.h"

namespace lumacast {

GstVideoRenderer::~GstVideoRenderer() {
  dispose();
  if (latest_) gst_sample_unref(latest_);
}

std::int64_t GstVideoRenderer::initialize() {
  if (textureId_ == 0) textureId_ = registry_.registerTexture(this);
  return textureId_;
}

void GstVideoRenderer::setSource(std::shared_ptr<MediaStream> stream) {
  // A stream of another type casts to null and so clears the source.
  auto next = std::dynamic_pointer_cast<GstStream>(stream);
  if (next == source_) return;
  // Waits for a running onFrame to end, so the old source cannot refill latest_ after it is
  // cleared below.
  if (source_) source_->removeListener(this);
  // The last frame holds buffers of the old connection's decoder: it goes with that source.
  GstSample* previous = nullptr;
  {
    std::lock_guard guard(mutex_);
    previous = std::exchange(latest_, nullptr);
  }
  if (previous) gst_sample_unref(previous);
  source_ = std::move(next);
  if (source_) source_->addListener(this);
}

void GstVideoRenderer::dispose() {
  // Detaching comes first, so no frame is marked on a texture that is already unregistered.
  setSource(nullptr);
  if (textureId_ != 0) registry_.unregisterTexture(textureId_);
  textureId_ = 0;
}

void GstVideoRenderer::onFrame(GstSample* sample, const std::uint8_t* pixels, std::int32_t width,
                               std::int32_t height, std::int32_t bytesPerRow) {
  GstSample* previous = nullptr;
  {
    std::lock_guard guard(mutex_);
    previous = std::exchange(latest_, gst_sample_ref(sample));
  }
  if (previous) gst_sample_unref(previous);
  // The answer leaves out the orientation extension, so senders rotate before encoding.
  frame_tap::deliver(textureId_, pixels, width, height, bytesPerRow, 0);
  registry_.markTextureFrameAvailable(textureId_);
}

bool GstVideoRenderer::copyPixels(toolkit::PixelBuffer& buffer) {
  GstSample* sample = nullptr;
  {
    std::lock_guard guard(mutex_);
    if (!latest_) return false;
    // An own reference keeps this frame alive while onFrame replaces latest_, without holding the
    // lock during the copy.
    sample = gst_sample_ref(latest_);
  }
  GstVideoInfo info;
  GstVideoFrame frame;
  bool copied = false;
  if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
      gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    const std::int32_t width = GST_VIDEO_FRAME_WIDTH(&frame);
    const std::int32_t height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const std::int32_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* pixels = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    buffer.width = width;
    buffer.height = height;
    buffer.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // Copied row by row because the stride may include padding. For width 3 and stride 16, row 1
    // is read at byte 16 and written at byte 12.
    for (std::int32_t row = 0; row < height; ++row) {
      std::memcpy(buffer.pixels.data() + static_cast<std::size_t>(row) * width * 4,
                  pixels + static_cast<std::size_t>(row) * stride, static_cast<std::size_t>(width) * 4);
    }
    gst_video_frame_unmap(&frame);
    copied = true;
  }
  gst_sample_unref(sample);
  return copied;
}

}  // namespace lumacast
