/*
 * Scales a cropped part of an image into an output of preset size, taking the geometry from
 * ComputeMapping and painting black bars where a fitted picture leaves room.
 */
#include <cstring>

#include "tavio/image/geometry.h"

namespace tavio {
namespace {

// Opaque black over the half-open range; equal bounds draw nothing, so a missing bar needs no
// test.
void FillBlack(Image& out, int x0, int y0, int x1, int y1) {
  static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = out.row(y) + static_cast<size_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, kBlack, 4);
  }
}

}  // namespace

void CropScale(const Image& src, const NormRect& crop, FitMode fit, Image& out) {
  if (src.width <= 0 || src.height <= 0 || out.width <= 0 || out.height <= 0) return;
  const Mapping m = ComputeMapping(src.width, src.height, crop, fit, out.width, out.height);
  if (fit == FitMode::fit && (m.dw != out.width || m.dh != out.height)) {
    // Only the bars: the picture rectangle is overwritten below.
    FillBlack(out, 0, 0, out.width, m.dy);
    FillBlack(out, 0, m.dy + m.dh, out.width, out.height);
    // The side bars span only the picture's rows, as the first two cover the corners.
    FillBlack(out, 0, m.dy, m.dx, m.dy + m.dh);
    FillBlack(out, m.dx + m.dw, m.dy, out.width, m.dy + m.dh);
  }
  Resample(src, m.sx, m.sy, m.sw, m.sh, out, m.dx, m.dy, m.dw, m.dh);
}

}  // namespace tavio
