/*
 * Shows a stream's newest decoded frame in two ways. Frames are pushed from the streaming thread
 * through onFrame to the frame tap, and a view pulls them through copyPixels, which converts only
 * on request. The two meet in latest_, a counted sample reference guarded by mutex_. Call
 * initialize before setSource, so that frames carry a registered texture id.
 */
#include "gst_video_renderer.h"

#include <gst/video/video.h>

#include <utility>

#include "bgra_conversion.h"
#include "frame_tap.h"

namespace lumacast {

GstVideoRenderer::~GstVideoRenderer() {
  // Detaches from the stream first, so no onFrame can replace latest_ while it is released.
  dispose();
  if (latest_) gst_sample_unref(latest_);
}

std::int64_t GstVideoRenderer::initialize() {
  // Repeated calls return the same id; after dispose a new one is registered.
  if (textureId_ == 0) textureId_ = registry_.registerTexture(this);
  return textureId_;
}

void GstVideoRenderer::setSource(std::shared_ptr<MediaStream> stream) {
  auto next = std::dynamic_pointer_cast<GstStream>(stream);
  if (next == source_) return;
  // Must precede clearing latest_: it waits for a running onFrame, which could otherwise store an
  // old frame again.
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
  setSource(nullptr);
  if (textureId_ != 0) registry_.unregisterTexture(textureId_);
  textureId_ = 0;
}

void GstVideoRenderer::onFrame(GstSample* sample, const GstVideoFrame& frame) {
  GstSample* previous = nullptr;
  {
    std::lock_guard guard(mutex_);
    // The old sample is released outside the lock, so freeing it does not delay copyPixels.
    previous = std::exchange(latest_, gst_sample_ref(sample));
  }
  if (previous) gst_sample_unref(previous);
  // The answer leaves out the orientation extension, so senders rotate before encoding.
  frame_tap::deliver(textureId_, GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame), 0,
                     [&frame](std::uint8_t* pixels, std::int32_t bytesPerRow) {
                       writeBgra(frame, pixels, bytesPerRow);
                     });
  registry_.markTextureFrameAvailable(textureId_);
}

bool GstVideoRenderer::copyPixels(toolkit::PixelBuffer& buffer) {
  GstSample* sample = nullptr;
  {
    std::lock_guard guard(mutex_);
    if (!latest_) return false;
    // A reference of its own keeps the frame alive if onFrame replaces it during the conversion.
    sample = gst_sample_ref(latest_);
  }
  GstVideoInfo info;
  GstVideoFrame frame;
  bool copied = false;
  if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
      gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    buffer.width = GST_VIDEO_FRAME_WIDTH(&frame);
    buffer.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    // Four bytes per pixel without row padding: 320x240 takes 307200 bytes.
    buffer.pixels.resize(static_cast<std::size_t>(buffer.width) * buffer.height * 4);
    writeBgra(frame, buffer.pixels.data(), buffer.width * 4);
    gst_video_frame_unmap(&frame);
    copied = true;
  }
  gst_sample_unref(sample);
  return copied;
}

}  // namespace lumacast
