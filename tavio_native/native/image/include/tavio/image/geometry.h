#pragma once

#include <cstdint>

#include "tavio/image/image.h"

namespace tavio {

// Rotated (clockwise, by 0, 90, 180 or 270 degrees; -90 is 270, anything else 0), then mirrored
// left-right, then flipped top-bottom copy of a B, G, R, A frame with the given row pitch.
void Orient(const uint8_t* src, int32_t width, int32_t height, int32_t pitch, int32_t rotation,
            bool mirror, bool flip, Image& out);

// The source and destination rectangles CropScale uses for this crop, fit mode and output size.
Mapping ComputeMapping(int32_t src_width, int32_t src_height, const NormRect& crop, FitMode fit,
                       int32_t out_width, int32_t out_height);

// Fills `out` (already sized) with the cropped source, scaled bilinearly; fit bars are opaque black.
void CropScale(const Image& src, const NormRect& crop, FitMode fit, Image& out);

// Bilinear scaling with 8-bit weights of a source rectangle (source pixels) into a destination
// rectangle of `dst`; alpha becomes 255. A destination rectangle outside `dst` is not drawn.
void Resample(const Image& src, float sx, float sy, float sw, float sh, Image& dst, int32_t dx,
              int32_t dy, int32_t dw, int32_t dh);

// Maps a mask made on the source frame (at the mask's own size) into output geometry at
// mask_width x mask_height, using the mapping CropScale used. Rows are split over the work pool.
void CropScaleGray(const Gray& mask, const Mapping& mapping, int32_t src_width, int32_t src_height,
                   int32_t out_width, int32_t out_height, int32_t mask_width, int32_t mask_height,
                   Gray& dst);

// Scales all of `src` into the rectangle (x, y, w, h) of `dst`. The origin is raised to 0 and a
// rectangle reaching past the far edges is shrunk, so the picture is squeezed, never cut.
void ScaleInto(const Image& src, Image& dst, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace tavio
