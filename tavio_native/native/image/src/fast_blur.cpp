#include <algorithm>
#include <vector>

#include "exact_divide.h"
#include "tavio/image/geometry.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"

namespace tavio {
namespace {

// Adds a row's bytes into 32-bit sums; a plain loop the vectoriser widens.
__attribute__((target_clones("avx2", "default")))
void AddRow(const uint8_t* row, uint32_t* sums, int bytes) {
  for (int i = 0; i < bytes; ++i) sums[i] += row[i];
}

// Small row y: each pixel the B, G, R average of its block of the source, alpha 255. The
// block's rows are summed first, column by column, then each block's columns.
void DownscaleRow(const Image& src, int f, int y, uint8_t* out, int small_width) {
  const int y0 = y * f, y1 = std::min(y0 + f, src.height);
  const int columns = std::min(small_width * f, src.width);
  thread_local std::vector<uint32_t> sums;
  sums.assign(static_cast<size_t>(columns) * 4, 0);
  for (int sy = y0; sy < y1; ++sy) AddRow(src.row(sy), sums.data(), columns * 4);
  const ExactDivide full(static_cast<uint32_t>(f * (y1 - y0)));
  for (int x = 0; x < small_width; ++x) {
    const int x0 = x * f, x1 = std::min(x0 + f, src.width);
    uint32_t b = 0, g = 0, r = 0;
    for (int sx = x0; sx < x1; ++sx) {
      b += sums[static_cast<size_t>(sx) * 4 + 0];
      g += sums[static_cast<size_t>(sx) * 4 + 1];
      r += sums[static_cast<size_t>(sx) * 4 + 2];
    }
    // Only a frame narrower than the factor has a block of another width.
    const ExactDivide divide = x1 - x0 == f ? full : ExactDivide(static_cast<uint32_t>((x1 - x0) * (y1 - y0)));
    out[x * 4 + 0] = static_cast<uint8_t>(divide(b));
    out[x * 4 + 1] = static_cast<uint8_t>(divide(g));
    out[x * 4 + 2] = static_cast<uint8_t>(divide(r));
    out[x * 4 + 3] = 255;
  }
}

// A box blur along one line of n pixels `step` bytes apart, edge pixels repeated: running sums
// of B, G and R over 2r + 1 pixels.
void BoxLine(const uint8_t* in, uint8_t* out, int n, size_t step, int r, const ExactDivide& divide) {
  auto at = [&](int i) { return in + static_cast<size_t>(std::clamp(i, 0, n - 1)) * step; };
  uint32_t b = 0, g = 0, red = 0;
  for (int k = -r; k <= r; ++k) {
    const uint8_t* p = at(k);
    b += p[0];
    g += p[1];
    red += p[2];
  }
  for (int i = 0; i < n; ++i) {
    uint8_t* o = out + static_cast<size_t>(i) * step;
    o[0] = static_cast<uint8_t>(divide(b));
    o[1] = static_cast<uint8_t>(divide(g));
    o[2] = static_cast<uint8_t>(divide(red));
    o[3] = 255;
    const uint8_t* add = at(i + r + 1);
    const uint8_t* drop = at(i - r);
    b += add[0] - drop[0];
    g += add[1] - drop[1];
    red += add[2] - drop[2];
  }
}

}  // namespace

void FastBlur(const Image& src, int32_t factor, int32_t radius, Image& small, Image& tmp, Image& dst) {
  if (src.width <= 0 || src.height <= 0) return;
  const int f = std::max(factor, 1);
  const int sw = std::max(src.width / f, 1), sh = std::max(src.height / f, 1);
  small.Resize(sw, sh);
  ParallelFor(sh, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) DownscaleRow(src, f, y, small.row(y), sw);
  });

  const int r = std::max(radius, 1);
  const ExactDivide window(static_cast<uint32_t>(2 * r + 1));
  tmp.Resize(sw, sh);
  const size_t pitch = static_cast<size_t>(sw) * 4;
  for (int pass = 0; pass < 2; ++pass) {
    ParallelFor(sh, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) BoxLine(small.row(y), tmp.row(y), sw, 4, r, window);
    });
    ParallelFor(sw, [&](int begin, int end) {
      for (int x = begin; x < end; ++x) {
        BoxLine(tmp.pixels.data() + static_cast<size_t>(x) * 4, small.pixels.data() + static_cast<size_t>(x) * 4,
                sh, pitch, r, window);
      }
    });
  }

  dst.Resize(src.width, src.height);
  Resample(small, 0, 0, static_cast<float>(sw), static_cast<float>(sh), dst, 0, 0, src.width, src.height);
}

}  // namespace tavio
