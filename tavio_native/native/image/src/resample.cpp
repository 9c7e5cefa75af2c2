#include <algorithm>
#include <cstring>
#include <vector>

#include "column_pairs.h"
#include "scaled_rows.h"
#include "tavio/image/geometry.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {

ResampleTap MakeResampleTap(int k, float s0, float size, int dsize, int limit) {
  float f = (static_cast<float>(k) + 0.5f) * size / static_cast<float>(dsize) + s0 - 0.5f;
  f = std::clamp(f, 0.0f, static_cast<float>(limit - 1));
  ResampleTap t;
  t.i0 = static_cast<int32_t>(f);
  t.i1 = std::min(t.i0 + 1, limit - 1);
  t.w = static_cast<uint32_t>((f - static_cast<float>(t.i0)) * 256);
  return t;
}

namespace {

// The 4-term bilinear sum is separable without loss: the two source rows are blended first into
// 16-bit sums (at most 255 * 256), then the columns (BlendColumnPairs). The rows are blended
// over all the pixels the taps span, contiguous in the widest vectors (shrinking to less than half,
// that includes pixels no tap reads), each sum stored less 32768 for the columns' signed
// multiply-add.
TAVIO_VECTOR_CLONES
void BlendRows(const uint8_t* __restrict r0, const uint8_t* __restrict r1, uint32_t wy, int bytes,
               int16_t* __restrict sums) {
  const uint16_t w1 = static_cast<uint16_t>(wy);
  const uint16_t w0 = static_cast<uint16_t>(256 - wy);
  for (int b = 0; b < bytes; ++b) {
    sums[b] = static_cast<int16_t>(static_cast<uint16_t>(r0[b] * w0 + r1[b] * w1) ^ 0x8000);
  }
}

// A row whose taps all sit on source pixels with weight 0 is the source row itself: the blends
// above give each byte back unchanged, and alpha 255.
TAVIO_VECTOR_CLONES
void CopyOpaque(const uint8_t* src, uint8_t* dst, int pixels) {
  constexpr uint32_t kOpaque = 0xff000000u;  // alpha, the fourth byte on this little-endian target
  for (int x = 0; x < pixels; ++x) {
    uint32_t p;
    std::memcpy(&p, src + static_cast<size_t>(x) * 4, 4);
    p |= kOpaque;
    std::memcpy(dst + static_cast<size_t>(x) * 4, &p, 4);
  }
}

TAVIO_VECTOR_CLONES
void BlendPairs(const uint8_t* left, const uint8_t* right, const uint16_t* weights, uint16_t* out, int bytes) {
  for (int b = 0; b < bytes; ++b) {
    const uint16_t w1 = weights[b];
    out[b] = static_cast<uint16_t>(left[b] * (256 - w1) + right[b] * w1);
  }
}

// Enlarging, most source rows would be blended into several destination rows; there the order
// turns round without loss, as for the rows above: each source row's columns are blended once
// into 16-bit sums (alpha 255 * 256), and each destination row is one blend of two such rows.
void BlendColumnsWide(const uint8_t* row, const ResampleTap* taps, const uint16_t* weights, int count, uint8_t* left,
                      uint8_t* right, uint16_t* out) {
  constexpr uint32_t kOpaque = 0xff000000u;
  for (int k = 0; k < count; ++k) {
    uint32_t l, r;
    std::memcpy(&l, row + static_cast<size_t>(taps[k].i0) * 4, 4);
    std::memcpy(&r, row + static_cast<size_t>(taps[k].i1) * 4, 4);
    l |= kOpaque;
    r |= kOpaque;
    std::memcpy(left + static_cast<size_t>(k) * 4, &l, 4);
    std::memcpy(right + static_cast<size_t>(k) * 4, &r, 4);
  }
  BlendPairs(left, right, weights, out, count * 4);
}

// (top * (256 - w) + bottom * w) >> 16 in 16-bit lanes: with the sums split into high and low
// bytes, floor((256 * hi + lo) / 65536) == (hi + (lo >> 8)) >> 8, and no term exceeds 65535.
TAVIO_VECTOR_CLONES
void BlendWideRows(const uint16_t* top, const uint16_t* bottom, uint32_t w, uint8_t* out, int bytes) {
  const uint16_t w1 = static_cast<uint16_t>(w);
  const uint16_t w0 = static_cast<uint16_t>(256 - w);
  for (int b = 0; b < bytes; ++b) {
    const uint16_t l = top[b], r = bottom[b];
    const uint16_t hi = static_cast<uint16_t>((l >> 8) * w0 + (r >> 8) * w1);
    const uint16_t lo = static_cast<uint16_t>((l & 255) * w0 + (r & 255) * w1);
    out[b] = static_cast<uint8_t>(static_cast<uint16_t>(hi + (lo >> 8)) >> 8);
  }
}

}  // namespace

void PrepareScaledRows(const Image& src, int32_t width, int32_t height, ScaledRows& rows) {
  rows.src = &src;
  rows.width = width;
  rows.height = height;
  rows.columns.resize(static_cast<size_t>(std::max(width, 0)));
  rows.weights.resize(rows.columns.size() * 4);
  for (int k = 0; k < width; ++k) {
    rows.columns[k] = MakeResampleTap(k, 0, static_cast<float>(src.width), width, src.width);
    for (int c = 0; c < 4; ++c) rows.weights[k * 4 + c] = static_cast<uint16_t>(rows.columns[k].w);
  }
}

// Columns first, then rows: the same sums as either order of Resample, so the same bytes.
void ScaledRow(const ScaledRows& rows, int32_t y, ScaledRowCache& cache, uint8_t* out) {
  const Image& src = *rows.src;
  const size_t pitch = static_cast<size_t>(rows.width) * 4;
  const ResampleTap t = MakeResampleTap(y, 0, static_cast<float>(src.height), rows.height, src.height);
  // The source row's column blend, made into the slot that does not hold `keep`.
  auto wide = [&](int32_t index, int32_t keep) -> const uint16_t* {
    for (int s = 0; s < 2; ++s) {
      if (cache.index[s] == index) return cache.wide[s].data();
    }
    const int s = cache.index[0] == keep ? 1 : 0;
    cache.wide[s].resize(pitch);
    cache.left.resize(pitch);
    cache.right.resize(pitch);
    BlendColumnsWide(src.row(index), rows.columns.data(), rows.weights.data(), rows.width, cache.left.data(),
                     cache.right.data(), cache.wide[s].data());
    cache.index[s] = index;
    return cache.wide[s].data();
  };
  const uint16_t* top = wide(t.i0, t.i1);
  const uint16_t* bottom = wide(t.i1, t.i0);
  BlendWideRows(top, bottom, t.w, out, rows.width * 4);
}

void Resample(const Image& src, float sx, float sy, float sw, float sh, Image& dst, int32_t dx,
              int32_t dy, int32_t dw, int32_t dh) {
  if (dw <= 0 || dh <= 0 || src.width <= 0 || src.height <= 0) return;
  if (dx < 0 || dy < 0 || dx > dst.width - dw || dy > dst.height - dh) return;

  thread_local std::vector<ResampleTap> columns;
  thread_local std::vector<uint16_t> weights;
  columns.resize(dw);
  weights.resize(static_cast<size_t>(dw) * 4);  // repeated for the four bytes of a pixel
  for (int k = 0; k < dw; ++k) {
    columns[k] = MakeResampleTap(k, sx, sw, dw, src.width);
    for (int c = 0; c < 4; ++c) weights[k * 4 + c] = static_cast<uint16_t>(columns[k].w);
  }
  // Each row blends only the source columns some tap reads.
  int first = src.width, last = 0;
  for (const ResampleTap& t : columns) {
    first = std::min(first, t.i0);
    last = std::max(last, t.i1);
  }
  bool unit_columns = true;  // one source pixel per destination pixel, unweighted
  for (int k = 0; k < dw; ++k) {
    columns[k].i0 -= first;
    unit_columns = unit_columns && columns[k].i0 == k && columns[k].w == 0;
  }

  const ResampleTap* taps = columns.data();
  const uint16_t* column_weights = weights.data();

  const int top = MakeResampleTap(0, sy, sh, dh, src.height).i0;
  const int rows = MakeResampleTap(dh - 1, sy, sh, dh, src.height).i1 - top + 1;
  if (!unit_columns && rows < dh) {
    for (ResampleTap& t : columns) t.i1 -= first;
    // This thread's; the workers' lambdas see it through this reference.
    thread_local std::vector<uint16_t> wide_rows;
    std::vector<uint16_t>& wide = wide_rows;
    const size_t pitch = static_cast<size_t>(dw) * 4;
    wide.resize(static_cast<size_t>(rows) * pitch);
    ParallelFor(rows, [&](int begin, int end) {
      thread_local std::vector<uint8_t> left, right;
      left.resize(pitch);
      right.resize(pitch);
      for (int r = begin; r < end; ++r) {
        BlendColumnsWide(src.row(top + r) + static_cast<size_t>(first) * 4, taps, column_weights, dw, left.data(),
                         right.data(), wide.data() + static_cast<size_t>(r) * pitch);
      }
    });
    ParallelFor(dh, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        const ResampleTap row = MakeResampleTap(i, sy, sh, dh, src.height);
        BlendWideRows(wide.data() + static_cast<size_t>(row.i0 - top) * pitch,
                      wide.data() + static_cast<size_t>(row.i1 - top) * pitch, row.w,
                      dst.row(dy + i) + static_cast<size_t>(dx) * 4, dw * 4);
      }
    });
    return;
  }

  // Each column's offset into the row of sums and its weights as the multiply-add's lane pairs;
  // this thread's, the workers see them through these references.
  thread_local std::vector<int16_t> pair_weights_of;
  std::vector<int16_t>& pair_weights = pair_weights_of;
  thread_local std::vector<int32_t> offsets_of;
  std::vector<int32_t>& offsets = offsets_of;
  pair_weights.resize(static_cast<size_t>(dw) * 8);
  offsets.resize(static_cast<size_t>(dw));
  for (int k = 0; k < dw; ++k) {
    offsets[k] = columns[k].i0 * 4;
    for (int c = 0; c < 4; ++c) {
      pair_weights[k * 8 + c * 2] = static_cast<int16_t>(256 - columns[k].w);
      pair_weights[k * 8 + c * 2 + 1] = static_cast<int16_t>(columns[k].w);
    }
  }
  const int span = last - first + 1;
  ParallelFor(dh, [&](int begin, int end) {
    thread_local std::vector<int16_t> sums;
    sums.assign(static_cast<size_t>(span + 1) * 4, 0);  // and the spare pixel past the row's end
    for (int i = begin; i < end; ++i) {
      const ResampleTap row = MakeResampleTap(i, sy, sh, dh, src.height);
      uint8_t* out = dst.row(dy + i) + static_cast<size_t>(dx) * 4;
      if (unit_columns && row.w == 0) {
        CopyOpaque(src.row(row.i0) + static_cast<size_t>(first) * 4, out, dw);
        continue;
      }
      BlendRows(src.row(row.i0) + static_cast<size_t>(first) * 4, src.row(row.i1) + static_cast<size_t>(first) * 4,
                row.w, span * 4, sums.data());
      BlendColumnPairs(sums.data(), offsets.data(), pair_weights.data(), dw, out);
    }
  });
}

}  // namespace tavio
