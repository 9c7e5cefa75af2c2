#include <algorithm>
#include <cmath>
#include <vector>

#include "mask_sampling.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"

namespace tavio {
namespace {

__attribute__((target_clones("avx2", "default")))
void BlendRow(const uint8_t* src, const uint8_t* v, uint32_t k, uint8_t* px, int width) {
  for (int x = 0; x < width; ++x) {
    const uint32_t a = (v[x] * k) >> 8;
    for (int c = 0; c < 3; ++c) {
      px[x * 4 + c] = static_cast<uint8_t>((px[x * 4 + c] * (255 - a) + a * src[x * 4 + c]) / 255);
    }
  }
}

}  // namespace

void BlendMasked(const Image& source, const Gray& mask, float amount, Image& destination) {
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty() || !(amount > 0)) return;
  if (source.width != destination.width || source.height != destination.height || destination.pixels.empty()) {
    return;
  }
  const uint32_t k = static_cast<uint32_t>(std::trunc(std::min(amount, 1.0f) * 256));
  // The tables are this thread's; the workers' lambdas see them through these references.
  thread_local std::vector<MaskTap> column_taps, row_taps;
  std::vector<MaskTap>& columns = column_taps;
  std::vector<MaskTap>& rows = row_taps;
  MaskTaps(mask.width, destination.width, columns);
  MaskTaps(mask.height, destination.height, rows);
  ParallelFor(destination.height, [&](int begin, int end) {
    thread_local std::vector<uint8_t> values;
    values.resize(static_cast<size_t>(destination.width));
    for (int y = begin; y < end; ++y) {
      SampleMaskRow(mask, rows[static_cast<size_t>(y)], columns, values.data());
      BlendRow(source.row(y), values.data(), k, destination.row(y), destination.width);
    }
  });
}

}  // namespace tavio
