#include <algorithm>
#include <cstring>
#include <vector>

#include "tavio/image/geometry.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// Up to this radius a box window is cheaper summed directly than through prefix sums (and its
// sums fit 16 bits).
constexpr int kDirectBoxRadius = 12;
// Up to this factor a block's sums fit 16 bits.
constexpr int kNarrowBlockFactor = 16;

// Adds a row's bytes into 32-bit sums; a plain loop the vectoriser widens.
TAVIO_VECTOR_CLONES
void AddRow(const uint8_t* row, uint32_t* sums, int bytes) {
  for (int i = 0; i < bytes; ++i) sums[i] += row[i];
}

// out = sums / d for every byte, each sum at most 255 * d: a multiply by floor(2^32 / d) + 1 and
// a shift, exact while d < 4096 and kept in 32 bits so that it vectorises (which takes d >= 2);
// a division otherwise.
TAVIO_VECTOR_CLONES
void DivideRow(const uint32_t* sums, uint32_t d, uint8_t* out, int bytes) {
  if (d >= 2 && d < 4096) {
    const uint32_t multiplier = static_cast<uint32_t>((uint64_t{1} << 32) / d + 1);
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((uint64_t{sums[i]} * multiplier) >> 32);
  } else {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(sums[i] / d);
  }
}

// The same for sums that fit 16 bits (a narrow window's or a small block's): twice the lanes.
// DivideRow16 takes 2 <= d <= 256.
TAVIO_VECTOR_CLONES
void AddRow16(const uint8_t* row, uint16_t* sums, int bytes) {
  for (int i = 0; i < bytes; ++i) sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}

TAVIO_VECTOR_CLONES
void DivideRow16(const uint16_t* sums, uint32_t d, uint8_t* out, int bytes) {
  const uint32_t multiplier = static_cast<uint32_t>((uint64_t{1} << 32) / d + 1);
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((uint64_t{sums[i]} * multiplier) >> 32);
}

TAVIO_VECTOR_CLONES
void SlideRow(uint32_t* sums, const uint8_t* add, const uint8_t* drop, int bytes) {
  for (int i = 0; i < bytes; ++i) sums[i] += add[i] - drop[i];
}

TAVIO_VECTOR_CLONES
void Differences(const uint32_t* hi, const uint32_t* lo, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = hi[i] - lo[i];
}

// The blocks of the pipeline's two factors in 16-bit sums, with the block size fixed so that
// they vectorise.
TAVIO_VECTOR_CLONES
void SumBlocksOf2(const uint16_t* columns, uint16_t* out, int small_width) {
  for (int x = 0; x < small_width; ++x) {
    for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint16_t>(columns[x * 8 + c] + columns[x * 8 + 4 + c]);
  }
}

TAVIO_VECTOR_CLONES
void SumBlocksOf4(const uint16_t* columns, uint16_t* out, int small_width) {
  for (int x = 0; x < small_width; ++x) {
    for (int c = 0; c < 4; ++c) {
      out[x * 4 + c] = static_cast<uint16_t>(columns[x * 16 + c] + columns[x * 16 + 4 + c] + columns[x * 16 + 8 + c] +
                                             columns[x * 16 + 12 + c]);
    }
  }
}

// Each small pixel's sums: the sums of its block's columns, `block` columns from every f-th.
template <class Sum>
void SumBlocks(const Sum* columns, int f, int block, Sum* out, int small_width) {
  if constexpr (sizeof(Sum) == 2) {
    if (block == f && f == 2) return SumBlocksOf2(columns, out, small_width);
    if (block == f && f == 4) return SumBlocksOf4(columns, out, small_width);
  }
  for (int x = 0; x < small_width; ++x) {
    const Sum* in = columns + static_cast<size_t>(x) * f * 4;
    Sum* o = out + static_cast<size_t>(x) * 4;
    for (int c = 0; c < 4; ++c) o[c] = in[c];
    for (int k = 1; k < block; ++k) {
      for (int c = 0; c < 4; ++c) o[c] = static_cast<Sum>(o[c] + in[k * 4 + c]);
    }
  }
}

TAVIO_VECTOR_CLONES
void MakeOpaque(uint8_t* row, int pixels) {
  for (int x = 0; x < pixels; ++x) row[x * 4 + 3] = 255;
}

// Small row y: each pixel the B, G, R average of its block of the source, alpha 255. The
// block's rows are summed first, column by column, then each block's columns. Every block has
// f columns, except in a frame narrower than f, whose one block has all of them.
void DownscaleRow(const Image& src, int f, int y, uint8_t* out, int small_width) {
  const int y0 = y * f, y1 = std::min(y0 + f, src.height);
  const int block = std::min(f, src.width);
  const int columns = std::min(small_width * f, src.width);
  const uint32_t d = static_cast<uint32_t>(block * (y1 - y0));
  if (f <= kNarrowBlockFactor && d >= 2) {
    // A block of at most 16 x 16 sums to at most 255 * 256: 16-bit lanes, twice as many.
    thread_local std::vector<uint16_t> sums, blocks;
    sums.assign(static_cast<size_t>(columns) * 4, 0);
    blocks.resize(static_cast<size_t>(small_width) * 4);
    for (int sy = y0; sy < y1; ++sy) AddRow16(src.row(sy), sums.data(), columns * 4);
    SumBlocks(sums.data(), f, block, blocks.data(), small_width);
    DivideRow16(blocks.data(), d, out, small_width * 4);
  } else {
    thread_local std::vector<uint32_t> sums, blocks;
    sums.assign(static_cast<size_t>(columns) * 4, 0);
    blocks.resize(static_cast<size_t>(small_width) * 4);
    for (int sy = y0; sy < y1; ++sy) AddRow(src.row(sy), sums.data(), columns * 4);
    SumBlocks(sums.data(), f, block, blocks.data(), small_width);
    DivideRow(blocks.data(), d, out, small_width * 4);
  }
  MakeOpaque(out, small_width);
}

// A horizontal box blur of one row of n pixels, edge pixels repeated. Alpha needs no case of its
// own in either way: every alpha byte summed is 255, so it divides back to 255. A narrow window
// is summed directly, one vector pass over the row padded with r copies of each edge pixel per
// window position; a wide one by prefix sums over that padded row, each window's sum then one
// difference. Both give the same sums.
void BoxRow(const uint8_t* in, uint8_t* out, int n, int r) {
  const int window = 2 * r + 1;
  if (r <= kDirectBoxRadius) {
    thread_local std::vector<uint8_t> padded;
    padded.resize(static_cast<size_t>(n + 2 * r) * 4);
    uint8_t* p = padded.data();
    for (int j = 0; j < r; ++j) std::memcpy(p + static_cast<size_t>(j) * 4, in, 4);
    std::memcpy(p + static_cast<size_t>(r) * 4, in, static_cast<size_t>(n) * 4);
    const uint8_t* last = in + static_cast<size_t>(n - 1) * 4;
    for (int j = 0; j < r; ++j) std::memcpy(p + static_cast<size_t>(r + n + j) * 4, last, 4);
    thread_local std::vector<uint16_t> narrow;
    narrow.assign(static_cast<size_t>(n) * 4, 0);
    for (int k = 0; k < window; ++k) AddRow16(p + static_cast<size_t>(k) * 4, narrow.data(), n * 4);
    DivideRow16(narrow.data(), static_cast<uint32_t>(window), out, n * 4);
    return;
  }
  thread_local std::vector<uint32_t> prefix, sums;
  sums.resize(static_cast<size_t>(n) * 4);
  prefix.resize(static_cast<size_t>(n + 2 * r + 1) * 4);
  uint32_t running[4] = {0, 0, 0, 0};
  uint32_t* p = prefix.data();
  for (int c = 0; c < 4; ++c) p[c] = 0;
  auto push = [&](const uint8_t* px) {
    p += 4;
    for (int c = 0; c < 4; ++c) p[c] = running[c] += px[c];
  };
  for (int j = 0; j < r; ++j) push(in);
  for (int j = 0; j < n; ++j) push(in + static_cast<size_t>(j) * 4);
  for (int j = 0; j < r; ++j) push(in + static_cast<size_t>(n - 1) * 4);
  Differences(prefix.data() + static_cast<size_t>(window) * 4, prefix.data(), sums.data(), n * 4);
  DivideRow(sums.data(), static_cast<uint32_t>(window), out, n * 4);
}

// A vertical box blur of columns [x0, x1) of `in` into `out`, edge rows repeated: one running sum
// per byte, moved down a row at a time, so that every access runs along rows.
void BoxColumns(const Image& in, Image& out, int x0, int x1, int r) {
  const int n = in.height;
  const int bytes = (x1 - x0) * 4;
  thread_local std::vector<uint32_t> sums;
  sums.assign(static_cast<size_t>(bytes), 0);
  auto at = [&](int y) { return in.row(std::clamp(y, 0, n - 1)) + static_cast<size_t>(x0) * 4; };
  for (int k = -r; k <= r; ++k) AddRow(at(k), sums.data(), bytes);
  for (int y = 0; y < n; ++y) {
    DivideRow(sums.data(), static_cast<uint32_t>(2 * r + 1), out.row(y) + static_cast<size_t>(x0) * 4, bytes);
    SlideRow(sums.data(), at(y + r + 1), at(y - r), bytes);
  }
}

}  // namespace

void BlurSmall(const Image& src, int32_t factor, int32_t radius, Image& small, Image& tmp) {
  if (src.width <= 0 || src.height <= 0) return;
  const int f = std::max(factor, 1);
  const int sw = std::max(src.width / f, 1), sh = std::max(src.height / f, 1);
  small.Resize(sw, sh);
  ParallelFor(sh, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) DownscaleRow(src, f, y, small.row(y), sw);
  });

  const int r = std::max(radius, 1);
  tmp.Resize(sw, sh);
  for (int pass = 0; pass < 2; ++pass) {
    ParallelFor(sh, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) BoxRow(small.row(y), tmp.row(y), sw, r);
    });
    // Split by columns: each task slides down all rows of its own strip.
    ParallelFor(sw, [&](int begin, int end) { BoxColumns(tmp, small, begin, end, r); });
  }
}

void FastBlur(const Image& src, int32_t factor, int32_t radius, Image& small, Image& tmp, Image& dst) {
  if (src.width <= 0 || src.height <= 0) return;
  BlurSmall(src, factor, radius, small, tmp);
  dst.Resize(src.width, src.height);
  Resample(small, 0, 0, static_cast<float>(small.width), static_cast<float>(small.height), dst, 0, 0, src.width,
           src.height);
}

}  // namespace tavio
