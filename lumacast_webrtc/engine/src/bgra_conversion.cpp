/*
 * Converts a mapped I420 frame in a single libyuv pass straight into the caller's memory, with the
 * colour constants picked per frame, so no state is kept between calls.
 */
#include "bgra_conversion.h"

#include <libyuv/convert_argb.h>

namespace lumacast {

namespace {

// Only BT.709 is singled out; any other matrix, an unknown one included, is treated as BT.601.
const libyuv::YuvConstants* matrixFor(const GstVideoColorimetry& colorimetry) {
  const bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
  if (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709) {
    return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
  }
  return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

}  // namespace

void writeBgra(const GstVideoFrame& i420, std::uint8_t* pixels, std::int32_t bytesPerRow) {
  // What libyuv calls ARGB lies in memory as B, G, R, A bytes.
  libyuv::I420ToARGBMatrix(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&i420, 0)),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&i420, 0),
                           static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&i420, 1)),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&i420, 1),
                           static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&i420, 2)),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&i420, 2), pixels, bytesPerRow,
                           matrixFor(i420.info.colorimetry), GST_VIDEO_FRAME_WIDTH(&i420), GST_VIDEO_FRAME_HEIGHT(&i420));
}

}  // namespace lumacast
