#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tavio/image/image.h"

namespace tavio {

// The bilinear enlargement of a mask to an image's size that Composite and BlendMasked share:
// for each image column (or row) the two mask columns and the 8-bit weight of the second.
struct MaskTap {
  int32_t i0;
  int32_t i1;
  uint32_t w;
};

inline void MaskTaps(int32_t mask_size, int32_t image_size, std::vector<MaskTap>& taps) {
  taps.resize(static_cast<size_t>(image_size));
  for (int32_t i = 0; i < image_size; ++i) {
    float f = (static_cast<float>(i) + 0.5f) * static_cast<float>(mask_size) / static_cast<float>(image_size) - 0.5f;
    f = std::clamp(f, 0.0f, static_cast<float>(mask_size - 1));
    MaskTap& t = taps[static_cast<size_t>(i)];
    t.i0 = static_cast<int32_t>(f);
    t.i1 = std::min(t.i0 + 1, mask_size - 1);
    t.w = static_cast<uint32_t>((f - static_cast<float>(t.i0)) * 256);
  }
}

// The column taps apart, as the row sampler reads them: the first mask column and the weight of
// the next. Where a tap was clamped to the last column its weight is 0.
struct MaskColumns {
  std::vector<int32_t> first;
  std::vector<uint32_t> weight;
};

inline void MaskColumnTaps(int32_t mask_size, int32_t image_size, MaskColumns& columns) {
  thread_local std::vector<MaskTap> taps;
  MaskTaps(mask_size, image_size, taps);
  columns.first.resize(taps.size());
  columns.weight.resize(taps.size());
  for (size_t x = 0; x < taps.size(); ++x) {
    columns.first[x] = taps[x].i0;
    columns.weight[x] = taps[x].w;
  }
}

// Whether every value of a mask row is 0, 255, or neither: an image row between two clear rows
// (or two full ones) takes the same value everywhere and needs no sampling.
enum MaskRowKind : uint8_t { kMixedMaskRow, kClearMaskRow, kFullMaskRow };

void ClassifyMaskRows(const Gray& mask, std::vector<uint8_t>& kinds);

inline uint8_t KindBetween(const std::vector<uint8_t>& kinds, const MaskTap& row) {
  const uint8_t k = kinds[static_cast<size_t>(row.i0)];
  return k == kinds[static_cast<size_t>(row.i1)] ? k : static_cast<uint8_t>(kMixedMaskRow);
}

// One worker's two latest mask rows with their columns blended, one 16-bit sum an image column
// (at most 255 * 256): neighbouring image rows mostly read the same two mask rows. Reset before
// each range of rows, as its rows belong to one call.
struct MaskRowCache {
  int32_t index[2] = {-1, -1};
  std::vector<uint16_t> wide[2];
  std::vector<uint8_t> padded;  // a mask row and a copy of its last value, for taps clamped there
  std::vector<uint8_t> left;
  std::vector<uint8_t> right;
  void Reset() { index[0] = index[1] = -1; }
};

// One image row of mask values v, ((256 - wy) * (m(y0, x0) * (256 - wx) + m(y0, x1) * wx) +
// wy * (m(y1, x0) * (256 - wx) + m(y1, x1) * wx)) >> 16: each mask row's columns are blended once
// into `cache`, then the two rows. Each image pixel gets the word ((v * scale) >> 8) * 0x010101 |
// alpha: the same byte for B, G and R and `alpha` on top (bytes B, G, R, A on this little-endian
// target).
void SampleMaskRow(const Gray& mask, const MaskTap& row, const MaskColumns& columns, uint32_t scale,
                   uint32_t alpha, MaskRowCache& cache, uint32_t* out);

}  // namespace tavio
