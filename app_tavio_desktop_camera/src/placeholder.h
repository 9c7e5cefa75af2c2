// The picture the camera shows while nothing is pushed: near-black with a soft blue glow, the
// product name and a hint line, drawn with Cairo and Pango. Kept for the last size asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "tavio/camera/sample_buffer.h"

namespace tavio::camera {

// Maps a font weight trait (-1 thinnest .. 1 heaviest, 0 regular) to a CSS/Pango weight.
int fontWeightForTrait(double trait);

class Placeholder {
 public:
  // The same buffer for the same size; none when it cannot be drawn (the cache stays).
  // Callers send it on and never write into it. Used on the frame queue only.
  PixelBufferRef buffer(int32_t width, int32_t height);

 private:
  std::shared_ptr<PixelBuffer> cached;
};

}  // namespace tavio::camera
