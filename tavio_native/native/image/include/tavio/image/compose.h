#pragma once

#include <cstdint>
#include <vector>

#include "tavio/image/image.h"

namespace tavio {

// Alpha-blends an R, G, B, A bitmap (straight alpha, rows packed) at (x, y) onto `dst`,
// scaled by opacity (0..1); the destination alpha is kept.
void BlendRgba(const uint8_t* rgba, int32_t width, int32_t height, int32_t x, int32_t y,
               float opacity, Image& dst);

// R, G, B, 255 bytes of the image, width * height * 4 of them.
void ToRgba(const Image& image, std::vector<uint8_t>& out);

}  // namespace tavio
