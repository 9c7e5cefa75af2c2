// Decoded I420 frames written as B, G, R, A rows (libyuv) wherever the caller wants them: into a
// frame sink's own memory or a view's buffer, in place of videoconvert and a copy. The colour
// matrix and range follow the frame's caps (BT.601 and BT.709, studio or full range); alpha is
// 255. Any thread.
#pragma once

#include <gst/video/video.h>

#include <cstdint>

namespace lumacast {

// `i420` mapped for reading; `pixels` holds its height rows of `bytesPerRow` (≥ width * 4) bytes.
void writeBgra(const GstVideoFrame& i420, std::uint8_t* pixels, std::int32_t bytesPerRow);

}  // namespace lumacast
