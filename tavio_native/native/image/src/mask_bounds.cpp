/*
 * Finds the smallest rectangle that holds the mask values at or above a threshold and returns it
 * as fractions of the mask's size. With no such value it returns false and leaves rect alone.
 */
#include <algorithm>

#include "tavio/image/keying.h"

namespace tavio {

bool MaskBounds(const Gray& mask, uint8_t threshold, NormRect& rect) {
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty()) return false;
  int min_x = mask.width, max_x = -1, min_y = mask.height, max_y = -1;
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.pixels.data() + static_cast<size_t>(y) * mask.width;
    const uint8_t* end = row + mask.width;
    const auto above = [threshold](uint8_t v) { return v >= threshold; };
    const uint8_t* first = std::find_if(row, end, above);
    if (first == end) continue;
    // The backward search stops at first, which itself matches, so it cannot fail; base() points
    // one past the match, hence the - 1.
    const uint8_t* last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), above).base() - 1;
    min_x = std::min(min_x, static_cast<int>(first - row));
    max_x = std::max(max_x, static_cast<int>(last - row));
    min_y = std::min(min_y, y);
    max_y = y;
  }
  if (max_y < 0) return false;
  const float w = static_cast<float>(mask.width), h = static_cast<float>(mask.height);
  // The maxima are inclusive, hence the + 1: columns 2 to 5 of 8 give x 0.25 and width 0.5.
  rect = NormRect{static_cast<float>(min_x) / w, static_cast<float>(min_y) / h,
                  static_cast<float>(max_x - min_x + 1) / w, static_cast<float>(max_y - min_y + 1) / h};
  return true;
}

}  // namespace tavio
