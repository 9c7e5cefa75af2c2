/*
 * Brings a mask to an image's size one image row at a time, in two stages: columns are blended
 * once per mask row, then two such rows are blended once per image row. The first stage's results
 * stay in the caller's MaskRowCache, so image rows between the same two mask rows repeat only the
 * second. Cached rows are matched by index alone, so a cache must be Reset before it serves
 * another mask or another set of columns.
 */
#include "mask_sampling.h"

#include <cstring>

#include "vector_clones.h"

namespace tavio {
namespace {

// Each image column's two mask values side by side: plain loads and stores, the part of the
// enlargement that does not vectorise, done once a mask row.
void GatherMaskColumns(const uint8_t* row, const int32_t* first, uint8_t* left, uint8_t* right, int n) {
  for (int x = 0; x < n; ++x) {
    left[x] = row[first[x]];
    right[x] = row[first[x] + 1];
  }
}

TAVIO_VECTOR_CLONES
void BlendMaskColumns(const uint8_t* left, const uint8_t* right, const uint32_t* weight, uint16_t* wide, int n) {
  for (int x = 0; x < n; ++x) {
    const uint32_t w = weight[x];
    // At most 255 * 256 = 65280, so 16 bits hold it. Left 100, right 200 and weight 64 give 100 *
    // 192 + 200 * 64 = 32000, which is 125 with 8 fraction bits kept for the row blend.
    wide[x] = static_cast<uint16_t>(left[x] * (256 - w) + right[x] * w);
  }
}

TAVIO_VECTOR_CLONES
void BlendMaskRows(const uint16_t* top, const uint16_t* bottom, uint32_t wy, uint32_t scale, uint32_t alpha,
                   uint32_t* out, int n) {
  for (int x = 0; x < n; ++x) {
    // The two weights add up to 256, so two full rows give 65280 * 256 >> 16 = 255 exactly,
    // whatever wy is.
    const uint32_t v = (top[x] * (256 - wy) + bottom[x] * wy) >> 16;
    out[x] = ((v * scale) >> 8) * 0x010101u | alpha;
  }
}

TAVIO_VECTOR_CLONES
uint8_t KindOfRow(const uint8_t* row, int n) {
  uint8_t any = 0, all = 255;
  for (int x = 0; x < n; ++x) {
    any |= row[x];
    all &= row[x];
  }
  return any == 0 ? kClearMaskRow : all == 255 ? kFullMaskRow : kMixedMaskRow;
}

}  // namespace

void ClassifyMaskRows(const Gray& mask, std::vector<uint8_t>& kinds) {
  kinds.resize(static_cast<size_t>(mask.height));
  for (int y = 0; y < mask.height; ++y) {
    kinds[static_cast<size_t>(y)] = KindOfRow(mask.pixels.data() + static_cast<size_t>(y) * mask.width, mask.width);
  }
}

void SampleMaskRow(const Gray& mask, const MaskTap& row, const MaskColumns& columns, uint32_t scale,
                   uint32_t alpha, MaskRowCache& cache, uint32_t* out) {
  const int n = static_cast<int>(columns.first.size());
  // Mask row `index` with its columns blended, made into the slot that does not hold `keep`.
  auto wide = [&](int32_t index, int32_t keep) -> const uint16_t* {
    for (int s = 0; s < 2; ++s) {
      if (cache.index[s] == index) return cache.wide[s].data();
    }
    // The other row of the pair must survive: `top` still points into its slot while the second
    // call fills the other one. At a clamped edge i0 equals i1, and the second call finds the row
    // already made.
    const int s = cache.index[0] == keep ? 1 : 0;
    cache.padded.resize(static_cast<size_t>(mask.width) + 1);
    const uint8_t* m = mask.pixels.data() + static_cast<size_t>(index) * mask.width;
    std::memcpy(cache.padded.data(), m, static_cast<size_t>(mask.width));
    cache.padded[static_cast<size_t>(mask.width)] = m[mask.width - 1];
    cache.left.resize(static_cast<size_t>(n));
    cache.right.resize(static_cast<size_t>(n));
    cache.wide[s].resize(static_cast<size_t>(n));
    GatherMaskColumns(cache.padded.data(), columns.first.data(), cache.left.data(), cache.right.data(), n);
    BlendMaskColumns(cache.left.data(), cache.right.data(), columns.weight.data(), cache.wide[s].data(), n);
    cache.index[s] = index;
    return cache.wide[s].data();
  };
  const uint16_t* top = wide(row.i0, row.i1);
  const uint16_t* bottom = wide(row.i1, row.i0);
  BlendMaskRows(top, bottom, row.w, scale, alpha, out, n);
}

}  // namespace tavio
