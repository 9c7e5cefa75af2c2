/*
 * Draws an RGBA bitmap over a BGRA image at (x, y), which may lie partly or wholly outside it. The
 * overlap is clipped first, then its rows are blended in parallel.
 */
#include <algorithm>
#include <cmath>

#include "tavio/image/compose.h"
#include "tavio/image/parallel_for.h"

namespace tavio {

void BlendRgba(const uint8_t* rgba, int32_t width, int32_t height, int32_t x, int32_t y,
               float opacity, Image& dst) {
  if (rgba == nullptr) return;
  const uint32_t o = static_cast<uint32_t>(std::trunc(std::clamp(opacity, 0.0f, 1.0f) * 256));
  // Bounds are in bitmap coordinates: y = -10 starts at bitmap row 10, drawn on image row 0.
  const int row_begin = std::max(0, -y);
  const int row_end = std::min(dst.height - y, height);
  const int col_begin = std::max(0, -x);
  const int col_end = std::min(dst.width - x, width);
  if (row_begin >= row_end || col_begin >= col_end) return;

  ParallelFor(row_end - row_begin, [&](int begin, int end) {
    for (int r = row_begin + begin; r < row_begin + end; ++r) {
      const uint8_t* s = rgba + (static_cast<size_t>(r) * width + col_begin) * 4;
      uint8_t* d = dst.row(r + y) + static_cast<size_t>(col_begin + x) * 4;
      for (int c = col_begin; c < col_end; ++c, s += 4, d += 4) {
        // Opacity 1 is 256, so it keeps alpha exactly; 0.5 turns 255 into 32640 >> 8 = 127.
        // Products below 256 would shift to 0.
        uint32_t a = s[3] * o;
        if (a < 256) continue;
        a >>= 8;
        const uint32_t keep = 255 - a;
        d[0] = static_cast<uint8_t>((a * s[2] + d[0] * keep) / 255);
        d[1] = static_cast<uint8_t>((a * s[1] + d[1] * keep) / 255);
        d[2] = static_cast<uint8_t>((a * s[0] + d[2] * keep) / 255);
      }
    }
  });
}

}  // namespace tavio
