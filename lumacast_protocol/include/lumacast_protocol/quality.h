// Video bit rate of a stream profile at a resolution and frame rate: 0.1 bit per pixel and frame,
// scaled by the profile and kept within what phone encoders handle.
#pragma once

#include "lumacast_protocol/camera_settings.h"

namespace lumacast {

// Kilobits per second, in [400, 40000].
int bitrateKbps(StreamProfile profile, VideoResolution resolution, int fps);

}  // namespace lumacast
