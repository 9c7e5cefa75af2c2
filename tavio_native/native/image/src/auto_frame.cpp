#include <algorithm>

#include "tavio/image/keying.h"

namespace tavio {
namespace {

constexpr uint8_t kPersonThreshold = 128;
constexpr float kMinSide = 0.35f;    // the crop never closes in below this part of the frame
constexpr float kHeadRoom = 0.12f;   // of the crop's height, above the person's top
constexpr float kSmoothing = 0.06f;  // of the way to the new crop, per frame

}  // namespace

void UpdateAutoFrame(const Gray& person, float padding, int32_t out_width, int32_t out_height,
                     int32_t frame_width, int32_t frame_height, NormRect& rect) {
  if (out_width <= 0 || out_height <= 0 || frame_width <= 0 || frame_height <= 0) return;
  NormRect b;
  if (!MaskBounds(person, kPersonThreshold, b)) return;
  const float p = padding;
  const float tw = std::max((1 + 2 * p) * b.w, kMinSide);
  const float th = std::max((1 + p) * b.h, kMinSide);
  // The crop's width-to-height ratio, in normalised units, that gives the output's aspect.
  const float k = (static_cast<float>(frame_height) * static_cast<float>(out_width) / static_cast<float>(out_height)) /
                  static_cast<float>(frame_width);
  float sw, sh;
  if (tw / th > k) {
    sw = tw;
    sh = tw / k;
  } else {
    sw = k * th;
    sh = th;
  }
  const float cw = std::min(sw, 1.0f), ch = std::min(sh, 1.0f);
  const float left = b.x + b.w / 2 - cw / 2;
  const float top = b.y - kHeadRoom * ch;
  const NormRect target{std::clamp(left, 0.0f, 1 - cw), std::clamp(top, 0.0f, 1 - ch), cw, ch};
  rect.x += (target.x - rect.x) * kSmoothing;
  rect.y += (target.y - rect.y) * kSmoothing;
  rect.w += (target.w - rect.w) * kSmoothing;
  rect.h += (target.h - rect.h) * kSmoothing;
}

}  // namespace tavio
