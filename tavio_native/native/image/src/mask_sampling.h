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

// The mask values of one image row, ((256 - wy) * (m(y0, x0) * (256 - wx) + m(y0, x1) * wx) +
// wy * (m(y1, x0) * (256 - wx) + m(y1, x1) * wx)) >> 16, summed in the other order without loss:
// the two mask rows are blended first into `blended` (mask width, at most 255 * 256 each), then
// the columns. Calls put(x, value) for every image column x, value 0..255.
template <class Put>
inline void SampleMaskRow(const Gray& mask, const MaskTap& row, const std::vector<MaskTap>& columns,
                          uint32_t* blended, Put&& put) {
  const uint8_t* r0 = mask.pixels.data() + static_cast<size_t>(row.i0) * mask.width;
  const uint8_t* r1 = mask.pixels.data() + static_cast<size_t>(row.i1) * mask.width;
  const uint32_t wy = row.w;
  for (int32_t i = 0; i < mask.width; ++i) blended[i] = r0[i] * (256 - wy) + r1[i] * wy;
  const MaskTap* c = columns.data();
  for (size_t x = 0; x < columns.size(); ++x) {
    put(x, static_cast<uint8_t>((blended[c[x].i0] * (256 - c[x].w) + blended[c[x].i1] * c[x].w) >> 16));
  }
}

}  // namespace tavio
