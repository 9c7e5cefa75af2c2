// The picture drawn over every output frame: R, G, B, A bytes (straight alpha, rows packed),
// placed at x, y of the output and blended with the opacity. Empty: no overlay.
#pragma once

#include <cstdint>
#include <vector>

namespace tavio {

// The largest side of a bitmap taken over the channel (overlay, background, placeholder).
constexpr int32_t kMaxBitmapSide = 16384;
// An overlay this far off any output draws nothing; positions are kept within it so that the
// drawing arithmetic cannot overflow.
constexpr int32_t kMaxOverlayOffset = 1 << 20;

struct Overlay {
  std::vector<uint8_t> rgba;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  float opacity = 1.0f;

  bool empty() const { return rgba.empty(); }
  bool operator==(const Overlay&) const = default;
};

}  // namespace tavio
