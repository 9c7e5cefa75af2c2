// The native copy of the output settings: what the pipeline produces and how. Copied whole;
// every operation works on a snapshot. Field names follow the keys of the "configure" map.
#pragma once

#include <cstdint>

#include "tavio/image/adjustments.h"
#include "tavio/image/image.h"

namespace tavio {

// Value comparison of the image package's plain types, so that whole configurations compare.
inline bool operator==(const NormRect& a, const NormRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline bool operator==(const Adjustments& a, const Adjustments& b) {
  return a.brightness == b.brightness && a.contrast == b.contrast && a.saturation == b.saturation &&
         a.exposure == b.exposure && a.gamma == b.gamma && a.temperature == b.temperature && a.tint == b.tint &&
         a.hue == b.hue && a.sharpness == b.sharpness && a.vignette == b.vignette && a.filter == b.filter &&
         a.filterStrength == b.filterStrength;
}

// The largest output a "configure" may ask for: either side up to 7680, at most 7680 x 4320 pixels.
constexpr int32_t kMaxOutputSide = 7680;
constexpr int64_t kMaxOutputPixels = int64_t{7680} * 4320;

struct PipelineConfig {
  struct Chroma {
    bool enabled = false;
    uint8_t r = 0, g = 255, b = 0;
    float threshold = 0.18f, smoothness = 0.08f, spill = 0.5f;
    bool operator==(const Chroma&) const = default;
  };
  struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
  };

  int32_t width = 1280;
  int32_t height = 720;
  int32_t fps = 30;
  int32_t rotation = 0;  // 0, 90, 180 or 270
  bool mirror = false;
  bool flip = false;
  NormRect crop;
  FitMode fit = FitMode::fill;
  Adjustments adjust;
  Chroma chroma;
  float beautify = 0;
  int32_t backgroundMode = 0;  // 0 none, 1 blur, 2 replace, 3 color
  int32_t backgroundBlur = 8;
  Rgb backgroundColor{20, 20, 24};
  bool autoFrame = false;
  float autoFramePadding = 0.35f;
  bool lowLight = false;
  int64_t pipSource = -1;
  NormRect pipRect{0.7f, 0.68f, 0.27f, 0.27f};

  bool operator==(const PipelineConfig&) const = default;
};

// Width and height down to a multiple of 4 and at least 64; fps into 1..120.
void Normalize(PipelineConfig& config);

}  // namespace tavio
