/*
 * Stretches the whole source over a rectangle of dst; where the rectangle is cut at the right or
 * bottom edge, the picture is squeezed, not cropped.
 */
#include <algorithm>

#include "tavio/image/geometry.h"

namespace tavio {

void ScaleInto(const Image& src, Image& dst, int32_t x, int32_t y, int32_t w, int32_t h) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  w = std::min(dst.width - x, w);
  h = std::min(dst.height - y, h);
  Resample(src, 0, 0, static_cast<float>(src.width), static_cast<float>(src.height), dst, x, y, w,
           h);
}

}  // namespace tavio
