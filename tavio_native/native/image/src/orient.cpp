/*
 * Copies 4-byte pixels from a source with its own pitch into a packed image, turned by quarter
 * turns and optionally mirrored and flipped. Each orientation comes down to a start pointer and
 * two signed byte steps, one per output row and one per output column, so the copy loops need no
 * case per rotation. Workers write separate ranges of output rows.
 */
#include <cstddef>
#include <cstring>

#include "tavio/image/geometry.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// Tile size in output pixels: a 16-row band reads each source cache line once for 16 output
// rows when the rotation walks the source by columns.
constexpr int kTileRows = 16;
constexpr int kTileCols = 64;

TAVIO_VECTOR_CLONES
void CopyTile(const uint8_t* src, ptrdiff_t di, ptrdiff_t dj, uint8_t* out, int out_width,
              int i0, int i1, int j0, int j1) {
  for (int i = i0; i < i1; ++i) {
    const uint8_t* s = src + i * di + j0 * dj;
    uint8_t* d = out + (static_cast<size_t>(i) * out_width + j0) * 4;
    for (int j = j0; j < j1; ++j, s += dj, d += 4) std::memcpy(d, s, 4);
  }
}

}  // namespace

void Orient(const uint8_t* src, int32_t width, int32_t height, int32_t pitch, int32_t rotation,
            bool mirror, bool flip, Image& out) {
  // The remainder keeps the sign of a negative angle, so -90 becomes 270 here. An angle that is
  // not a quarter turn, such as 45, counts as 0.
  int r = rotation % 360;
  if (r < 0) r += 360;
  if (r != 90 && r != 180 && r != 270) r = 0;
  const bool swap = r == 90 || r == 270;
  const int out_w = swap ? height : width;
  const int out_h = swap ? width : height;
  out.Resize(out_w, out_h);
  if (out_w <= 0 || out_h <= 0) return;
  uint8_t* dst = out.pixels.data();

  if (r == 0 && !mirror && !flip) {
    ParallelFor(out_h, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        std::memcpy(dst + static_cast<size_t>(i) * out_w * 4, src + static_cast<ptrdiff_t>(i) * pitch,
                    static_cast<size_t>(out_w) * 4);
      }
    });
    return;
  }

  // Byte offset of the source pixel for output (i, j); it is affine in i and j.
  auto offset = [&](ptrdiff_t i, ptrdiff_t j) -> ptrdiff_t {
    // Flip and mirror are undone in output coordinates before the rotation, so they act on the
    // picture as already turned.
    const ptrdiff_t y = flip ? out_h - 1 - i : i;
    const ptrdiff_t jm = mirror ? out_w - 1 - j : j;
    ptrdiff_t col = jm, row = y;
    switch (r) {
      case 90: col = y; row = height - 1 - jm; break;
      case 180: col = width - 1 - jm; row = height - 1 - y; break;
      case 270: col = width - 1 - y; row = jm; break;
      default: break;
    }
    return row * pitch + col * 4;
  };
  // With width 3, height 2, pitch 12 and a rotation of 90, base is 12, di is 4 and dj is -12: each
  // output row climbs one source column from the bottom.
  const ptrdiff_t base = offset(0, 0);
  const ptrdiff_t di = offset(1, 0) - base;
  const ptrdiff_t dj = offset(0, 1) - base;
  const uint8_t* origin = src + base;

  ParallelFor(out_h, [&](int begin, int end) {
    // Output rows here are contiguous source rows, as with a flip alone or a half turn plus
    // mirror, so each is one memcpy.
    if (dj == 4) {
      for (int i = begin; i < end; ++i) {
        std::memcpy(dst + static_cast<size_t>(i) * out_w * 4, origin + i * di,
                    static_cast<size_t>(out_w) * 4);
      }
      return;
    }
    for (int i0 = begin; i0 < end; i0 += kTileRows) {
      const int i1 = i0 + kTileRows < end ? i0 + kTileRows : end;
      for (int j0 = 0; j0 < out_w; j0 += kTileCols) {
        const int j1 = j0 + kTileCols < out_w ? j0 + kTileCols : out_w;
        CopyTile(origin, di, dj, dst, out_w, i0, i1, j0, j1);
      }
    }
  });
}

}  // namespace tavio
