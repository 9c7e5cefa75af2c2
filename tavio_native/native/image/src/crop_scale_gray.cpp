#include <algorithm>
#include <cmath>
#include <vector>

#include "tavio/image/geometry.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// The columns' taps apart: the two source columns and the weight of the second.
struct GrayColumns {
  std::vector<int> x0;
  std::vector<int> x1;
  std::vector<float> s;
};

// Bilinear in float of one row from the four source values of each column (a: upper row, b:
// lower row, 0: left, 1: right), the lower row weighing t. A plain loop the vectoriser widens.
TAVIO_VECTOR_CLONES
void GrayRow(const uint8_t* a0, const uint8_t* a1, const uint8_t* b0, const uint8_t* b1, const float* s, float t,
             uint8_t* d, int cols) {
  for (int j = 0; j < cols; ++j) {
    const float lower = static_cast<float>(b0[j]) * (1 - s[j]) + static_cast<float>(b1[j]) * s[j];
    const float upper = static_cast<float>(a0[j]) * (1 - s[j]) + static_cast<float>(a1[j]) * s[j];
    d[j] = static_cast<uint8_t>(std::trunc(lower * t + upper * (1 - t)));
  }
}

}  // namespace

void CropScaleGray(const Gray& mask, const Mapping& mapping, int32_t src_width, int32_t src_height,
                   int32_t out_width, int32_t out_height, int32_t mask_width, int32_t mask_height,
                   Gray& dst) {
  dst.Resize(mask_width, mask_height);
  auto clear = [&] { std::fill(dst.pixels.begin(), dst.pixels.end(), 0); };
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty() || dst.pixels.empty()) return clear();
  if (src_width <= 0 || src_height <= 0 || out_width <= 0 || out_height <= 0) return clear();

  const float ex = static_cast<float>(mask_width) / static_cast<float>(out_width);
  const float ey = static_cast<float>(mask_height) / static_cast<float>(out_height);
  const int oy = static_cast<int>(std::trunc(static_cast<float>(mapping.dy) * ey));
  const int rows = std::min(mask_height - oy,
                            static_cast<int>(std::ceil(ey * static_cast<float>(mapping.dh))));
  const int ox = static_cast<int>(std::trunc(static_cast<float>(mapping.dx) * ex));
  const int cols = std::min(mask_width - ox,
                            static_cast<int>(std::ceil(ex * static_cast<float>(mapping.dw))));
  if (rows < 1 || cols < 1 || ox < 0 || oy < 0) return clear();

  // Zero only what the mapped rectangle leaves: the bars of a fitted picture.
  uint8_t* out = dst.pixels.data();
  const size_t pitch = static_cast<size_t>(mask_width);
  std::fill(out, out + oy * pitch, 0);
  std::fill(out + (oy + rows) * pitch, out + dst.pixels.size(), 0);
  for (int i = 0; i < rows; ++i) {
    uint8_t* row = out + (oy + i) * pitch;
    std::fill(row, row + ox, 0);
    std::fill(row + ox + cols, row + pitch, 0);
  }

  const float kx = static_cast<float>(mask.width) / static_cast<float>(src_width);
  const float ky = static_cast<float>(mask.height) / static_cast<float>(src_height);
  const float max_x = static_cast<float>(mask.width - 1);
  const float max_y = static_cast<float>(mask.height - 1);
  // The columns' positions are the same on every row.
  thread_local GrayColumns taps;
  taps.x0.resize(static_cast<size_t>(cols));
  taps.x1.resize(static_cast<size_t>(cols));
  taps.s.resize(static_cast<size_t>(cols));
  for (int j = 0; j < cols; ++j) {
    const float fx = std::clamp(
        kx * mapping.sw * (static_cast<float>(j) + 0.5f) / static_cast<float>(cols) + mapping.sx * kx - 0.5f, 0.0f,
        max_x);
    const int x0 = static_cast<int>(fx);
    taps.x0[static_cast<size_t>(j)] = x0;
    taps.x1[static_cast<size_t>(j)] = std::min(x0 + 1, mask.width - 1);
    taps.s[static_cast<size_t>(j)] = fx - static_cast<float>(x0);
  }
  const GrayColumns& columns = taps;  // this thread's; the workers see it through this reference
  const uint8_t* m = mask.pixels.data();
  ParallelFor(rows, [&](int begin, int end) {
    // Each source row's values at the columns' two taps, gathered once for the output rows that
    // read it: the last two rows gathered, by source row.
    thread_local std::vector<uint8_t> values[2];
    int gathered[2] = {-1, -1};
    auto taps_of = [&](int y, int keep) -> const uint8_t* {
      for (int s = 0; s < 2; ++s) {
        if (gathered[s] == y) return values[s].data();
      }
      const int s = gathered[0] == keep ? 1 : 0;
      values[s].resize(static_cast<size_t>(cols) * 2);
      uint8_t* left = values[s].data();
      uint8_t* right = left + cols;
      const uint8_t* r = m + static_cast<size_t>(y) * mask.width;
      for (int j = 0; j < cols; ++j) {
        left[j] = r[columns.x0[static_cast<size_t>(j)]];
        right[j] = r[columns.x1[static_cast<size_t>(j)]];
      }
      gathered[s] = y;
      return left;
    };
    for (int i = begin; i < end; ++i) {
      const float fy = std::clamp(
          ky * mapping.sh * (static_cast<float>(i) + 0.5f) / static_cast<float>(rows) + mapping.sy * ky - 0.5f, 0.0f,
          max_y);
      const int y0 = static_cast<int>(fy);
      const int y1 = std::min(y0 + 1, mask.height - 1);
      const uint8_t* a = taps_of(y0, y1);
      const uint8_t* b = taps_of(y1, y0);
      GrayRow(a, a + cols, b, b + cols, columns.s.data(), fy - static_cast<float>(y0), out + (oy + i) * pitch + ox,
              cols);
    }
  });
}

}  // namespace tavio
