// The native copy of the output settings: what the pipeline produces and how. Copied whole;
// every operation works on a snapshot. Field names follow the keys of the "configure" map.
#pragma once

#include <cstdint>

namespace tavio {

struct PipelineConfig {
  // Normalised (0..1) rectangle of a frame.
  struct Rect {
    float x = 0, y = 0, w = 1, h = 1;
    bool operator==(const Rect&) const = default;
  };
  struct Adjust {
    float brightness = 0, contrast = 0, saturation = 0, exposure = 0, gamma = 1, temperature = 0, tint = 0,
          hue = 0, sharpness = 0, vignette = 0;
    int32_t filter = 0;
    float filterStrength = 1;
    bool operator==(const Adjust&) const = default;
  };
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
  int32_t rotation = 0;
  bool mirror = false;
  bool flip = false;
  Rect crop;
  int32_t fit = 0;  // 0 fill, 1 fit, 2 stretch
  Adjust adjust;
  Chroma chroma;
  float beautify = 0;
  int32_t backgroundMode = 0;  // 0 none, 1 blur, 2 replace, 3 color
  int32_t backgroundBlur = 8;
  Rgb backgroundColor{20, 20, 24};
  bool autoFrame = false;
  float autoFramePadding = 0.35f;
  bool lowLight = false;
  int64_t pipSource = -1;
  Rect pipRect{0.7f, 0.68f, 0.27f, 0.27f};

  bool operator==(const PipelineConfig&) const = default;
};

// Width and height down to a multiple of 4 and at least 64; fps into 1..120.
void Normalize(PipelineConfig& config);

}  // namespace tavio
