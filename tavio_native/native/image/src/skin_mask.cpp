#include <algorithm>
#include <vector>

#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

inline float Smooth(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v * v * (3 - 2 * v);
}

// Rising over [lo, lo + 12], falling over [hi, hi + 12]: Cb 82..122 and Cr 138..168 are skin.
inline float Band(float v, float lo, float hi) { return Smooth((v - lo) / 12) * (1 - Smooth((v - hi) / 12)); }

// The mask values of one row from its sampled pixels, kept apart by channel so that the float
// steps run as one plain loop the vectoriser widens.
TAVIO_VECTOR_CLONES
void SkinRow(const uint8_t* blue, const uint8_t* green, const uint8_t* red, uint8_t* out, int n) {
  for (int x = 0; x < n; ++x) {
    const float b = blue[x], g = green[x], r = red[x];
    const float cb = 128 + 0.5f * b - 0.168736f * r - 0.331264f * g;
    const float cr = 128 + 0.5f * r - 0.418688f * g - 0.081312f * b;
    out[x] = static_cast<uint8_t>(Band(cb, 70, 122) * Band(cr, 126, 168) * 255);
  }
}

}  // namespace

void SkinMask(const Image& image, Gray& mask) {
  if (image.width <= 0 || image.height <= 0) {
    mask.Resize(0, 0);
    return;
  }
  const int mw = std::max(image.width / 4, 1), mh = std::max(image.height / 4, 1);
  mask.Resize(mw, mh);
  ParallelFor(mh, [&](int begin, int end) {
    thread_local std::vector<uint8_t> channels;
    channels.resize(static_cast<size_t>(mw) * 3);
    uint8_t* blue = channels.data();
    uint8_t* green = blue + mw;
    uint8_t* red = green + mw;
    for (int y = begin; y < end; ++y) {
      const uint8_t* row = image.row(std::min(4 * y + 2, image.height - 1));
      for (int x = 0; x < mw; ++x) {
        const uint8_t* p = row + static_cast<size_t>(std::min(4 * x + 2, image.width - 1)) * 4;
        blue[x] = p[0];
        green[x] = p[1];
        red[x] = p[2];
      }
      SkinRow(blue, green, red, mask.pixels.data() + static_cast<size_t>(y) * mw, mw);
    }
  });
}

}  // namespace tavio
