#include "lumacast_protocol/quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace lumacast {

namespace {

// Indexed by StreamProfile: lowLatency, balanced, quality.
constexpr std::array<double, 3> kProfileFactor{0.7, 1.0, 1.6};

}  // namespace

int bitrateKbps(StreamProfile profile, VideoResolution resolution, int fps) {
  // Pixels per second as an exact integer first, so the real-valued steps round the same way
  // for every caller.
  const std::int64_t pixelRate = std::int64_t{width(resolution)} * height(resolution) * fps;
  const double kbps = static_cast<double>(pixelRate) * 0.1 / 1000.0 *
                      kProfileFactor[static_cast<std::size_t>(profile)];
  return static_cast<int>(std::round(std::clamp(kbps, 400.0, 40000.0)));
}

}  // namespace lumacast
