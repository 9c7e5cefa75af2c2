// The sinks installed through TavioSetFrameSink, by texture id.
#pragma once

#include <cstdint>

namespace lumacast::frame_tap {

// Streaming thread. Holds the sink table's lock during the call, so a sink removed once
// TavioSetFrameSink returns is never called again.
void deliver(std::int64_t textureId, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
             std::int32_t bytesPerRow, std::int32_t rotation);

}  // namespace lumacast::frame_tap
