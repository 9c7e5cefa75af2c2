#include "mask_sampling.h"
#include "vector_clones.h"

namespace tavio {
namespace {

TAVIO_VECTOR_CLONES
void BlendMaskRows(const uint8_t* r0, const uint8_t* r1, uint32_t wy, uint32_t* blended, int n) {
  for (int i = 0; i < n; ++i) blended[i] = r0[i] * (256 - wy) + r1[i] * wy;
  // The column after the last, for taps clamped there (weight 0).
  blended[n] = blended[n - 1];
}

// Each image column's two mask values side by side: plain loads and stores, the part of the
// enlargement that does not vectorise.
void GatherMaskColumns(const uint32_t* blended, const int32_t* first, uint32_t* left, uint32_t* right, int n) {
  for (int x = 0; x < n; ++x) {
    left[x] = blended[first[x]];
    right[x] = blended[first[x] + 1];
  }
}

TAVIO_VECTOR_CLONES
void BlendMaskColumns(const uint32_t* left, const uint32_t* right, const uint32_t* weight, uint32_t scale,
                      uint32_t alpha, uint32_t* out, int n) {
  for (int x = 0; x < n; ++x) {
    const uint32_t w = weight[x];
    const uint32_t v = (left[x] * (256 - w) + right[x] * w) >> 16;
    out[x] = ((v * scale) >> 8) * 0x010101u | alpha;
  }
}

}  // namespace

void SampleMaskRow(const Gray& mask, const MaskTap& row, const MaskColumns& columns, uint32_t scale,
                   uint32_t alpha, uint32_t* blended, uint32_t* out) {
  const int n = static_cast<int>(columns.first.size());
  BlendMaskRows(mask.pixels.data() + static_cast<size_t>(row.i0) * mask.width,
                mask.pixels.data() + static_cast<size_t>(row.i1) * mask.width, row.w, blended, mask.width);
  thread_local std::vector<uint32_t> left, right;
  left.resize(static_cast<size_t>(n));
  right.resize(static_cast<size_t>(n));
  GatherMaskColumns(blended, columns.first.data(), left.data(), right.data(), n);
  BlendMaskColumns(left.data(), right.data(), columns.weight.data(), scale, alpha, out, n);
}

}  // namespace tavio
