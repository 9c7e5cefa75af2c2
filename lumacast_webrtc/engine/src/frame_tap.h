// The sinks and targets installed through TavioSetFrameSink and TavioSetFrameTarget, by texture id.
#pragma once

#include <cstdint>
#include <functional>

namespace lumacast::frame_tap {

// Fills `height` rows of `bytesPerRow` bytes at `pixels` with the frame's B, G, R, A pixels.
using WriteBgra = std::function<void(std::uint8_t* pixels, std::int32_t bytesPerRow)>;

// Streaming thread. When a sink is installed, writes the frame into its target's memory, or into
// this thread's own when there is no target or it gives none, and hands the frame to the sink.
// Holds the table's lock throughout, so a sink or target removed once its setter returns is never
// called again. False when no sink is installed (nothing is written then).
bool deliver(std::int64_t textureId, std::int32_t width, std::int32_t height, std::int32_t rotation,
             const WriteBgra& write);

}  // namespace lumacast::frame_tap
