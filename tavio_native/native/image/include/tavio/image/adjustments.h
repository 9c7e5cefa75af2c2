#pragma once

#include <cstdint>

namespace tavio {

// The user's colour adjustments, neutral by default.
struct Adjustments {
  float brightness = 0;
  float contrast = 0;
  float saturation = 0;
  float exposure = 0;  // stops
  float gamma = 1;
  float temperature = 0;
  float tint = 0;
  float hue = 0;        // degrees
  float sharpness = 0;  // for Sharpen only
  float vignette = 0;   // for Vignette only
  int32_t filter = 0;   // look index 0..9, 0 none
  float filterStrength = 1;

  // True when the colour processor has nothing to do (sharpness, vignette and filterStrength
  // do not count).
  bool IsIdentity() const {
    return brightness == 0 && contrast == 0 && saturation == 0 && exposure == 0 && gamma == 1 &&
           temperature == 0 && tint == 0 && hue == 0 && filter == 0;
  }
};

}  // namespace tavio
