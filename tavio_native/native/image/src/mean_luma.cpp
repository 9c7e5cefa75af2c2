/*
 * Averages a weighted brightness over a coarse grid of pixels, giving 0 to 1, and 0 for an empty
 * image.
 */
#include <algorithm>
#include <cstdint>

#include "tavio/image/effects.h"

namespace tavio {

float MeanLuma(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) return 0;
  // A shorter side of 1080 gives step 22; below 96 each pixel is read.
  const int step = std::max(std::min(image.width, image.height) / 48, 1);
  uint64_t sum = 0;
  uint64_t count = 0;
  for (int y = 0; y < image.height; y += step) {
    const uint8_t* row = image.row(y);
    for (int x = 0; x < image.width; x += step) {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      // The weights add up to 256, so white gives exactly 255.
      sum += (54u * p[2] + 183u * p[1] + 19u * p[0]) >> 8;
      ++count;
    }
  }
  return static_cast<float>(static_cast<double>(sum) / static_cast<double>(count) / 255.0);
}

}  // namespace tavio
