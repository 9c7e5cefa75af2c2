#include <algorithm>
#include <cmath>
#include <cstring>

#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// Which channel the key's spill shows in.
enum class Spill { none, green, blue };

struct Chroma {
  float cb;
  float cr;
};

// JPEG YCbCr coefficients, normalised to about -0.5..0.5.
inline Chroma ChromaOf(float r, float g, float b) {
  return {(0.5f * b - 0.168736f * r - 0.331264f * g) / 255, (0.5f * r - 0.418688f * g - 0.081312f * b) / 255};
}

// One row; the spill kind is a template argument so each loop is branch-free for the vectoriser.
template <Spill kSpill>
__attribute__((always_inline)) inline void KeyRow(uint8_t* __restrict px, uint8_t* __restrict mask, int width,
                                                  Chroma key, float threshold, float range, float spill) {
  // The keyed channel and the two others; the spill step pulls the keyed one towards the larger
  // of the others where it exceeds them.
  constexpr int k = kSpill == Spill::green ? 1 : 0;
  constexpr int o1 = kSpill == Spill::green ? 0 : 1;
  constexpr int o2 = 2;
  for (int x = 0; x < width; ++x) {
    uint32_t pixel;
    std::memcpy(&pixel, px + static_cast<size_t>(x) * 4, 4);
    // Through int32: the vector units convert only signed integers to float.
    const float b = static_cast<float>(static_cast<int32_t>(pixel & 255));
    const float g = static_cast<float>(static_cast<int32_t>((pixel >> 8) & 255));
    const float r = static_cast<float>(static_cast<int32_t>((pixel >> 16) & 255));
    const Chroma c = ChromaOf(r, g, b);
    const float dcb = c.cb - key.cb, dcr = c.cr - key.cr;
    const float dist = std::sqrt(dcb * dcb + dcr * dcr);
    const float t = std::clamp((dist - threshold) / range, 0.0f, 1.0f);
    const float a = t * t * (3 - 2 * t);
    mask[x] = static_cast<uint8_t>(static_cast<int32_t>(a * 255));
    if constexpr (kSpill != Spill::none) {
      // In float throughout (the channel values and their difference are exact there), with
      // one float condition: selects on integer conditions beside float ones do not vectorise.
      // Where the channel does not exceed the others, or a is 0, the pull is 0.
      const float in[3] = {b, g, r};
      const float v = in[k];
      const float excess = std::max(v - std::max(in[o1], in[o2]), 0.0f);
      const float m = a > 0 ? spill * (1 - 0.5f * a) : 0.0f;
      const uint32_t kept = static_cast<uint32_t>(static_cast<int32_t>(v - excess * m)) & 255;
      // The whole pixel: a store of one byte in four has gaps, which the vectoriser does not do.
      pixel = (pixel & ~(uint32_t{255} << (8 * k))) | (kept << (8 * k));
      std::memcpy(px + static_cast<size_t>(x) * 4, &pixel, 4);
    }
  }
}

// One clone set per kind (clang cannot clone templates).
#define TAVIO_KEY_ROW(name, kind)                                                                      \
  TAVIO_VECTOR_CLONES void name(uint8_t* px, uint8_t* mask, int width, Chroma key, float threshold, float range, \
                                float spill) {                                                        \
    KeyRow<kind>(px, mask, width, key, threshold, range, spill);                                      \
  }
TAVIO_KEY_ROW(KeyRowGreen, Spill::green)
TAVIO_KEY_ROW(KeyRowBlue, Spill::blue)
TAVIO_KEY_ROW(KeyRowPlain, Spill::none)
#undef TAVIO_KEY_ROW

}  // namespace

void ChromaKeyMask(Image& image, const ChromaKey& key, Gray& mask) {
  mask.Resize(image.width, image.height);
  if (mask.pixels.empty()) return;
  const Chroma k = ChromaOf(key.r, key.g, key.b);
  const float range = std::max((key.threshold + key.smoothness) - key.threshold, 0.000001f);
  Spill spill = Spill::none;
  if (key.spill > 0) {
    if (key.g >= key.b && key.g >= key.r) {
      spill = Spill::green;
    } else if (key.b >= key.r) {
      spill = Spill::blue;
    }
  }
  ParallelFor(image.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      uint8_t* px = image.row(y);
      uint8_t* m = mask.pixels.data() + static_cast<size_t>(y) * image.width;
      switch (spill) {
        case Spill::green:
          KeyRowGreen(px, m, image.width, k, key.threshold, range, key.spill);
          break;
        case Spill::blue:
          KeyRowBlue(px, m, image.width, k, key.threshold, range, key.spill);
          break;
        case Spill::none:
          KeyRowPlain(px, m, image.width, k, key.threshold, range, key.spill);
          break;
      }
    }
  });
}

}  // namespace tavio
