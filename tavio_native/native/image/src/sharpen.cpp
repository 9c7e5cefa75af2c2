/*
 * Sharpens an image in place by adding a scaled four-neighbour difference to the three colour
 * bytes of each inner pixel. Sharpen first copies the picture into the caller's scratch image; the
 * row tasks then read only that copy and write only the image, so no pixel is computed from a
 * neighbour already sharpened. The outermost rows and columns and the alpha bytes keep their
 * values.
 */
#include <cmath>
#include <cstring>

#include "tavio/image/effects.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

inline int32_t Channel(uint32_t px, int shift) { return static_cast<int32_t>((px >> shift) & 255); }

inline uint32_t Sharpened(uint32_t c, uint32_t l, uint32_t r, uint32_t u, uint32_t d, int32_t k,
                          int shift) {
  const int32_t cc = Channel(c, shift);
  const int32_t lap = 4 * cc - Channel(l, shift) - Channel(r, shift) - Channel(u, shift) -
                      Channel(d, shift);
  // With k = 128, a centre of 100 and four neighbours of 90, lap is 40 and adds 40 * 128 >> 8 =
  // 20, giving 120.
  int32_t v = cc + ((lap * k) >> 8);  // arithmetic shift: floors negative values
  v = v < 0 ? 0 : (v > 255 ? 255 : v);
  return static_cast<uint32_t>(v) << shift;
}

// One inner row: pixels 1 .. count - 2 of `out` from the unsharpened rows above, at and below.
TAVIO_VECTOR_CLONES
void SharpenRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out,
                int count, int32_t k) {
  for (int x = 1; x < count - 1; ++x) {
    uint32_t c, l, r, u, d;
    std::memcpy(&c, mid + static_cast<size_t>(x) * 4, 4);
    std::memcpy(&l, mid + static_cast<size_t>(x - 1) * 4, 4);
    std::memcpy(&r, mid + static_cast<size_t>(x + 1) * 4, 4);
    std::memcpy(&u, up + static_cast<size_t>(x) * 4, 4);
    std::memcpy(&d, down + static_cast<size_t>(x) * 4, 4);
    const uint32_t px = (c & 0xff000000u) | Sharpened(c, l, r, u, d, k, 0) |
                        Sharpened(c, l, r, u, d, k, 8) | Sharpened(c, l, r, u, d, k, 16);
    std::memcpy(out + static_cast<size_t>(x) * 4, &px, 4);
  }
}

}  // namespace

void Sharpen(Image& image, float amount, Image& scratch) {
  // The negated comparison also turns away a NaN amount.
  if (!(amount > 0) || image.width <= 2 || image.height <= 2) return;
  scratch.Resize(image.width, image.height);
  std::memcpy(scratch.pixels.data(), image.pixels.data(), image.pixels.size());
  const int32_t k = static_cast<int32_t>(std::trunc(amount * 256));
  ParallelFor(image.height - 2, [&](int begin, int end) {
    // Tasks count from 0 over height - 2 rows; the shift by one keeps y - 1 and y + 1 inside the
    // image.
    for (int y = begin + 1; y < end + 1; ++y) {
      SharpenRow(scratch.row(y - 1), scratch.row(y), scratch.row(y + 1), image.row(y), image.width,
                 k);
    }
  });
}

}  // namespace tavio
