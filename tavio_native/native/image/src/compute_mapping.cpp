/*
 * Works out which source rectangle, in pixels, lands on which output rectangle. Fill trims the
 * crop to the output's aspect, fit shrinks and centres the destination, and any other mode
 * stretches the whole crop over the whole output.
 */
#include <algorithm>
#include <cmath>

#include "tavio/image/geometry.h"

namespace tavio {

Mapping ComputeMapping(int32_t src_width, int32_t src_height, const NormRect& crop, FitMode fit,
                       int32_t out_width, int32_t out_height) {
  // `>= 0` is false for NaN, so a NaN origin counts as 0.
  const float ox = std::min(crop.x >= 0 ? crop.x : 0.0f, 1.0f);
  const float oy = std::min(crop.y >= 0 ? crop.y : 0.0f, 1.0f);
  const float fw = static_cast<float>(src_width);
  const float fh = static_cast<float>(src_height);
  // Limited to what lies right of the origin, and at least one pixel so that the ratio below never
  // divides by zero.
  float cw = std::max(std::min(1 - ox, crop.w) * fw, 1.0f);
  float ch = std::max(std::min(1 - oy, crop.h) * fh, 1.0f);
  float px = ox * fw;
  float py = oy * fh;
  const float a = static_cast<float>(out_width) / static_cast<float>(std::max(out_height, 1));
  const float c = cw / ch;

  Mapping m;
  m.dx = 0;
  m.dy = 0;
  m.dw = out_width;
  m.dh = out_height;
  if (fit == FitMode::fill) {
    if (c > a) {
      // A 1920x1080 crop for a square output narrows to 1080 and moves in by 420.
      const float narrowed = a * ch;
      px += (cw - narrowed) / 2;
      cw = narrowed;
    } else {
      const float shortened = cw / a;
      py += (ch - shortened) / 2;
      ch = shortened;
    }
  } else if (fit == FitMode::fit) {
    if (c > a) {
      // The same crop in 1000x1000 gets height 562 and dy 219.
      m.dh = std::max(static_cast<int32_t>(std::trunc(static_cast<float>(out_width) / c)), 1);
      m.dw = out_width;
    } else {
      m.dw = std::max(static_cast<int32_t>(std::trunc(c * static_cast<float>(out_height))), 1);
      m.dh = out_height;
    }
    m.dx = (out_width - m.dw) / 2;
    m.dy = (out_height - m.dh) / 2;
  }
  m.sx = px;
  m.sy = py;
  m.sw = cw;
  m.sh = ch;
  return m;
}

}  // namespace tavio
