/*
 * Darkens an image towards its corners by scaling the colour bytes of each pixel with a weight
 * from a map of the same size. The weights depend only on width, height and amount, so Vignette
 * rebuilds the one shared map when any of these differs and otherwise reuses it. Build finishes on
 * the calling thread before the row tasks start, and they only read the map.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tavio/image/effects.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// Kept for the whole process: rebuilding it costs a square root per pixel.
struct WeightMap {
  int32_t width = 0;
  int32_t height = 0;
  float amount = 0;
  std::vector<uint8_t> weights;
};

WeightMap& Weights() {
  static WeightMap map;
  return map;
}

void Build(WeightMap& map, int32_t width, int32_t height, float amount) {
  map.width = width;
  map.height = height;
  map.amount = amount;
  map.weights.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const float cx = static_cast<float>(width) * 0.5f;
  const float cy = static_cast<float>(height) * 0.5f;
  const float radius = std::sqrt(cx * cx + cy * cy);
  for (int y = 0; y < height; ++y) {
    const float dy = static_cast<float>(y) - cy;
    uint8_t* row = map.weights.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const float dx = static_cast<float>(x) - cx;
      // 0 at the centre and 1 at the corner pixel (0, 0).
      const float dist = std::sqrt(dx * dx + dy * dy) / radius;
      // Full weight holds out to 0.45 of the radius. The ramp would end at 1.05, so the corner
      // stops at t = 0.55 / 0.6, about 0.917; with amount 1 its weight is 5, not 0.
      const float t = std::clamp((dist - 0.45f) / 0.6f, 0.0f, 1.0f);
      const float w = std::trunc((1 - amount * (t * t) * (3 - 2 * t)) * 255);
      // Amounts above 1 would go negative in the corners; they stay black instead.
      row[x] = static_cast<uint8_t>(std::clamp(w, 0.0f, 255.0f));
    }
  }
}

// Blue and red share one multiply (each product fits its 16-bit half), green takes the other.
TAVIO_VECTOR_CLONES
void WeighRow(uint8_t* row, const uint8_t* weights, int count) {
  for (int x = 0; x < count; ++x) {
    uint32_t px;
    std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
    const uint32_t w = weights[x];
    // The masks drop the low product bits that the shift moves into the neighbouring byte.
    // Dividing by 256 means that weight 255 turns a byte of 200 into 199.
    const uint32_t blue_red = (((px & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    const uint32_t green = (((px & 0x0000ff00u) * w) >> 8) & 0x0000ff00u;
    px = (px & 0xff000000u) | blue_red | green;
    std::memcpy(row + static_cast<size_t>(x) * 4, &px, 4);
  }
}

}  // namespace

void Vignette(Image& image, float amount) {
  if (!(amount > 0) || image.width <= 0 || image.height <= 0) return;
  WeightMap& map = Weights();
  if (map.width != image.width || map.height != image.height || map.amount != amount) {
    Build(map, image.width, image.height, amount);
  }
  ParallelFor(image.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      WeighRow(image.row(y), map.weights.data() + static_cast<size_t>(y) * image.width,
               image.width);
    }
  });
}

}  // namespace tavio
