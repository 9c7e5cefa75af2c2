/*
 * Copies an image into a byte vector with the first and third byte of each pixel swapped, B, G, R
 * to R, G, B, and alpha set to 255.
 */
#include "tavio/image/compose.h"
#include "tavio/image/parallel_for.h"

namespace tavio {

void ToRgba(const Image& image, std::vector<uint8_t>& out) {
  const size_t count = image.width > 0 && image.height > 0
                           ? static_cast<size_t>(image.width) * static_cast<size_t>(image.height)
                           : 0;
  out.resize(count * 4);
  if (count == 0) return;
  ParallelFor(image.height, [&](int begin, int end) {
    // One pointer runs through the whole band, which relies on rows following each other without
    // padding.
    const uint8_t* s = image.row(begin);
    uint8_t* d = out.data() + static_cast<size_t>(begin) * image.width * 4;
    const size_t n = static_cast<size_t>(end - begin) * image.width;
    for (size_t p = 0; p < n; ++p, s += 4, d += 4) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = 255;
    }
  });
}

}  // namespace tavio
