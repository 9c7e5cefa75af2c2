// Turns decoded I420 frames into B, G, R, A ones (libyuv) in buffers of a pool of its own, in place
// of videoconvert: a fraction of its time on the streaming thread, and no per-frame allocation.
// The colour matrix and range follow the frame's caps (BT.601 and BT.709, studio or full range).
// One per video sink; convert is called on that sink's streaming thread only.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

namespace lumacast {

class BgraConverter {
 public:
  BgraConverter() = default;
  ~BgraConverter();
  BgraConverter(const BgraConverter&) = delete;
  BgraConverter& operator=(const BgraConverter&) = delete;

  // A new sample holding the mapped I420 frame as BGRA (caps of that format, same size and rate);
  // null when the pool cannot give a buffer.
  GstSample* convert(const GstVideoFrame& i420);

 private:
  // A pool and caps for frames shaped like `info` (I420), replacing those of another size.
  bool reshape(const GstVideoInfo& info);

  GstBufferPool* pool_ = nullptr;
  GstCaps* caps_ = nullptr;  // BGRA, of the pool's frames
  GstVideoInfo bgra_{};
};

}  // namespace lumacast
