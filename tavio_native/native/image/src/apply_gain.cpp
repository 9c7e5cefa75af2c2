/*
 * Brightens an image through one 256-entry table, built once per call and then only read by the
 * row tasks that share it.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "tavio/image/effects.h"
#include "tavio/image/parallel_for.h"

namespace tavio {
namespace {

__attribute__((target_clones("avx2", "default")))
void LookupRow(uint8_t* row, int count, const uint8_t* table) {
  for (int x = 0; x < count; ++x) {
    uint32_t px;
    std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
    px = (px & 0xff000000u) | table[px & 255] | (uint32_t{table[(px >> 8) & 255]} << 8) |
         (uint32_t{table[(px >> 16) & 255]} << 16);
    std::memcpy(row + static_cast<size_t>(x) * 4, &px, 4);
  }
}

}  // namespace

void ApplyGain(Image& image, float gain) {
  // Gains up to 1.01 leave the image as it is, so nothing here darkens.
  if (gain <= 1.01f || image.width <= 0 || image.height <= 0) return;
  std::array<uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) {
    // Black and white stay fixed and midtones rise: with gain 2, level 128 gives 1 - 0.498^2 =
    // 0.752, stored as 192.
    const float v = 1 - std::pow(1 - static_cast<float>(i) / 255, gain);
    table[i] = static_cast<uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255));
  }
  ParallelFor(image.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) LookupRow(image.row(y), image.width, table.data());
  });
}

}  // namespace tavio
