#pragma once

#include <cstdint>

namespace tavio {

// The user's colour adjustments, declared once as X(type, name, neutral value, lo, hi): the
// members, and the range the app's controls offer that the plug-in holds each value to (gamma
// down to the colour stage's own floor of 0.1). exposure is in stops, hue in degrees; sharpness
// is for Sharpen and vignette for Vignette only; filter is the look index 0..9, 0 none.
#define TAVIO_ADJUSTMENTS_FIELDS(X)              \
  X(float, brightness, 0, -1, 1)                 \
  X(float, contrast, 0, -1, 1)                   \
  X(float, saturation, 0, -1, 1)                 \
  X(float, exposure, 0, -2, 2)                   \
  X(float, gamma, 1, 0.1, 2)                     \
  X(float, temperature, 0, -1, 1)                \
  X(float, tint, 0, -1, 1)                       \
  X(float, hue, 0, -180, 180)                    \
  X(float, sharpness, 0, 0, 1)                   \
  X(float, vignette, 0, 0, 1)                    \
  X(int32_t, filter, 0, INT32_MIN, INT32_MAX)    \
  X(float, filterStrength, 1, 0, 1)

struct Adjustments {
#define TAVIO_ADJUSTMENT_MEMBER(type, name, neutral, lo, hi) type name = neutral;
  TAVIO_ADJUSTMENTS_FIELDS(TAVIO_ADJUSTMENT_MEMBER)
#undef TAVIO_ADJUSTMENT_MEMBER

  // True when the colour processor has nothing to do (sharpness, vignette and filterStrength
  // do not count).
  bool IsIdentity() const {
    return brightness == 0 && contrast == 0 && saturation == 0 && exposure == 0 && gamma == 1 &&
           temperature == 0 && tint == 0 && hue == 0 && filter == 0;
  }

  bool operator==(const Adjustments&) const = default;
};

}  // namespace tavio
