#include <algorithm>

#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"

namespace tavio {
namespace {

inline float Smooth(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v * v * (3 - 2 * v);
}

// Rising over [lo, lo + 12], falling over [hi, hi + 12]: Cb 82..122 and Cr 138..168 are skin.
inline float Band(float v, float lo, float hi) { return Smooth((v - lo) / 12) * (1 - Smooth((v - hi) / 12)); }

}  // namespace

void SkinMask(const Image& image, Gray& mask) {
  if (image.width <= 0 || image.height <= 0) {
    mask.Resize(0, 0);
    return;
  }
  const int mw = std::max(image.width / 4, 1), mh = std::max(image.height / 4, 1);
  mask.Resize(mw, mh);
  ParallelFor(mh, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uint8_t* row = image.row(std::min(4 * y + 2, image.height - 1));
      uint8_t* out = mask.pixels.data() + static_cast<size_t>(y) * mw;
      for (int x = 0; x < mw; ++x) {
        const uint8_t* p = row + static_cast<size_t>(std::min(4 * x + 2, image.width - 1)) * 4;
        const float b = p[0], g = p[1], r = p[2];
        const float cb = 128 + 0.5f * b - 0.168736f * r - 0.331264f * g;
        const float cr = 128 + 0.5f * r - 0.418688f * g - 0.081312f * b;
        out[x] = static_cast<uint8_t>(Band(cb, 70, 122) * Band(cr, 126, 168) * 255);
      }
    }
  });
}

}  // namespace tavio
