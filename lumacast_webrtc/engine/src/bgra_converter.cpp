/*
 * Converts each decoded I420 frame into a pooled BGRA buffer and wraps it in a sample with
 * matching caps. Every conversion first makes sure that pool, caps and video info fit the incoming
 * frame, and rebuilds the three together when they do not. A buffer returns to its pool once the
 * last holder of the sample lets go.
 */
#include "bgra_converter.h"

#include <libyuv/convert_argb.h>

namespace lumacast {

namespace {

const libyuv::YuvConstants* matrixFor(const GstVideoColorimetry& colorimetry) {
  const bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
  if (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709) {
    return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
  }
  return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

}  // namespace

BgraConverter::~BgraConverter() {
  // Both are still null if no frame was ever converted.
  if (pool_) {
    gst_buffer_pool_set_active(pool_, FALSE);
    gst_object_unref(pool_);
  }
  if (caps_) gst_caps_unref(caps_);
}

// Colorimetry is not compared, because convert picks the matrix afresh for each frame.
bool BgraConverter::reshape(const GstVideoInfo& info) {
  if (pool_ && GST_VIDEO_INFO_WIDTH(&bgra_) == GST_VIDEO_INFO_WIDTH(&info) &&
      GST_VIDEO_INFO_HEIGHT(&bgra_) == GST_VIDEO_INFO_HEIGHT(&info) &&
      GST_VIDEO_INFO_FPS_N(&bgra_) == GST_VIDEO_INFO_FPS_N(&info) &&
      GST_VIDEO_INFO_FPS_D(&bgra_) == GST_VIDEO_INFO_FPS_D(&info)) {
    return true;
  }
  if (pool_) {
    // Buffers still out keep the old pool alive until they come back.
    gst_buffer_pool_set_active(pool_, FALSE);
    gst_object_unref(pool_);
    pool_ = nullptr;
  }
  if (caps_) gst_caps_unref(caps_);
  // Setting the format resets the whole info, so rate and pixel aspect ratio have to be copied
  // after it. A 1280x720 frame gets rows of 5120 bytes and a size of 3686400.
  gst_video_info_set_format(&bgra_, GST_VIDEO_FORMAT_BGRA, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
  GST_VIDEO_INFO_FPS_N(&bgra_) = GST_VIDEO_INFO_FPS_N(&info);
  GST_VIDEO_INFO_FPS_D(&bgra_) = GST_VIDEO_INFO_FPS_D(&info);
  GST_VIDEO_INFO_PAR_N(&bgra_) = GST_VIDEO_INFO_PAR_N(&info);
  GST_VIDEO_INFO_PAR_D(&bgra_) = GST_VIDEO_INFO_PAR_D(&info);
  caps_ = gst_video_info_to_caps(&bgra_);
  pool_ = gst_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool_);
  // No upper bound: the streaming thread never waits for the renderer to let go of a frame; the
  // pool settles at the few frames that are ever out at once (the renderer keeps the latest).
  gst_buffer_pool_config_set_params(config, caps_, static_cast<guint>(GST_VIDEO_INFO_SIZE(&bgra_)), 0, 0);
  // A pool takes its configuration only while inactive, so activation comes last.
  return gst_buffer_pool_set_config(pool_, config) && gst_buffer_pool_set_active(pool_, TRUE);
}

GstSample* BgraConverter::convert(const GstVideoFrame& i420) {
  if (!reshape(i420.info)) return nullptr;
  GstBuffer* buffer = nullptr;
  if (gst_buffer_pool_acquire_buffer(pool_, &buffer, nullptr) != GST_FLOW_OK) return nullptr;
  GstMapInfo map{};
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
    // Hands the unused buffer back to the pool.
    gst_buffer_unref(buffer);
    return nullptr;
  }
  libyuv::I420ToARGBMatrix(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&i420, 0)),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&i420, 0),
                           static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&i420, 1)),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&i420, 1),
                           static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&i420, 2)),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&i420, 2), map.data, GST_VIDEO_INFO_PLANE_STRIDE(&bgra_, 0),
                           matrixFor(i420.info.colorimetry), GST_VIDEO_FRAME_WIDTH(&i420), GST_VIDEO_FRAME_HEIGHT(&i420));
  gst_buffer_unmap(buffer, &map);
  // Pooled buffers do not carry the source's timing, so it is copied over; the pixels are already
  // written.
  gst_buffer_copy_into(buffer, i420.buffer, GST_BUFFER_COPY_TIMESTAMPS, 0, static_cast<gsize>(-1));
  GstSample* sample = gst_sample_new(buffer, caps_, nullptr, nullptr);
  // The sample holds its own reference, so dropping this one leaves it the owner.
  gst_buffer_unref(buffer);
  return sample;
}

}  // namespace lumacast
