#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "tavio/image/effects.h"
#include "tavio/image/parallel_for.h"

namespace tavio {
namespace {

// The byte table spread over two 16-bit tables, so that a pixel takes two lookups instead of
// three: one for blue and green together, one for red with alpha passed through.
struct PairTables {
  std::vector<uint16_t> blue_green;  // index B + 256 G
  std::vector<uint16_t> red_alpha;   // index R + 256 A
};

void BuildPairs(const std::array<uint8_t, 256>& table, PairTables& pairs) {
  pairs.blue_green.resize(65536);
  pairs.red_alpha.resize(65536);
  for (int high = 0; high < 256; ++high) {
    uint16_t* bg = pairs.blue_green.data() + high * 256;
    uint16_t* ra = pairs.red_alpha.data() + high * 256;
    const auto g = static_cast<uint16_t>(table[high] << 8);
    const auto a = static_cast<uint16_t>(high << 8);
    for (int low = 0; low < 256; ++low) {
      bg[low] = static_cast<uint16_t>(g | table[low]);
      ra[low] = static_cast<uint16_t>(a | table[low]);
    }
  }
}

void LookupRow(uint8_t* row, int count, const uint16_t* blue_green, const uint16_t* red_alpha) {
  for (int x = 0; x < count; ++x) {
    uint32_t px;
    std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
    px = blue_green[px & 0xffff] | (uint32_t{red_alpha[px >> 16]} << 16);
    std::memcpy(row + static_cast<size_t>(x) * 4, &px, 4);
  }
}

}  // namespace

void ApplyGain(Image& image, float gain) {
  if (gain <= 1.01f || image.width <= 0 || image.height <= 0) return;
  std::array<uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) {
    const float v = 1 - std::pow(1 - static_cast<float>(i) / 255, gain);
    table[i] = static_cast<uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255));
  }
  // The caller's, reused from frame to frame; the workers only read it.
  thread_local PairTables pair_tables;
  PairTables& pairs = pair_tables;
  BuildPairs(table, pairs);
  ParallelFor(image.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      LookupRow(image.row(y), image.width, pairs.blue_green.data(), pairs.red_alpha.data());
    }
  });
}

}  // namespace tavio
