// A renderer: a texture showing the latest frame of its source stream, and the frame tap of
// that texture id.
#pragma once

#include <mutex>

#include "gst_stream.h"
#include "lumacast_engine/video_renderer.h"
#include "toolkit/texture_registry.h"

namespace lumacast {

class GstVideoRenderer : public VideoRenderer, public FrameListener, public toolkit::PixelProvider {
 public:
  explicit GstVideoRenderer(toolkit::TextureRegistry& registry) : registry_(registry) {}
  ~GstVideoRenderer() override;

  std::int64_t initialize() override;
  void setSource(std::shared_ptr<MediaStream> stream) override;
  void dispose() override;

  void onFrame(GstSample* sample, const GstVideoFrame& frame) override;
  bool copyPixels(toolkit::PixelBuffer& buffer) override;

 private:
  toolkit::TextureRegistry& registry_;
  std::int64_t textureId_ = 0;  // 0 until initialised
  std::shared_ptr<GstStream> source_;
  std::mutex mutex_;
  // The latest decoded frame (I420), kept by reference: it is turned into BGRA only when a view
  // asks.
  GstSample* latest_ = nullptr;
};

}  // namespace lumacast
