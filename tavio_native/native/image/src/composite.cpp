#include <vector>

#include "mask_sampling.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"

namespace tavio {
namespace {

__attribute__((target_clones("avx2", "default")))
void CompositeRow(const uint8_t* bg, const uint8_t* v, uint8_t* px, int width) {
  for (int x = 0; x < width; ++x) {
    const uint32_t keep = v[x], show = 255 - keep;
    for (int c = 0; c < 3; ++c) {
      px[x * 4 + c] = static_cast<uint8_t>((keep * px[x * 4 + c] + show * bg[x * 4 + c]) / 255);
    }
  }
}

}  // namespace

void Composite(const Image& background, const Gray& mask, Image& image) {
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty()) return;
  if (background.width != image.width || background.height != image.height || image.pixels.empty()) return;
  // The tables are this thread's; the workers' lambdas see them through these references.
  thread_local std::vector<MaskTap> column_taps, row_taps;
  std::vector<MaskTap>& columns = column_taps;
  std::vector<MaskTap>& rows = row_taps;
  MaskTaps(mask.width, image.width, columns);
  MaskTaps(mask.height, image.height, rows);
  ParallelFor(image.height, [&](int begin, int end) {
    thread_local std::vector<uint8_t> values;
    values.resize(static_cast<size_t>(image.width));
    for (int y = begin; y < end; ++y) {
      SampleMaskRow(mask, rows[static_cast<size_t>(y)], columns, values.data());
      CompositeRow(background.row(y), values.data(), image.row(y), image.width);
    }
  });
}

}  // namespace tavio
