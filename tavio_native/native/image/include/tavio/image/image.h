#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavio {

// A frame: 4 bytes a pixel in the byte order B, G, R, A, rows packed (pitch = width * 4).
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  // Sets the size; the vector keeps its allocation when it is already large enough.
  void Resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    pixels.resize(w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) * 4 : 0);
  }
  uint8_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * width * 4; }
  const uint8_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width * 4; }
};

// A mask: one byte a pixel, 0 background, 255 foreground, rows packed.
struct Gray {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  void Resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    pixels.resize(w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0);
  }
};

// A rectangle in normalised frame coordinates (0..1).
struct NormRect {
  float x = 0;
  float y = 0;
  float w = 1;
  float h = 1;

  bool operator==(const NormRect&) const = default;
};

// How the cropped source meets the output; values outside 0..2 behave as stretch.
enum class FitMode : int32_t {
  fill = 0,     // cover the output, cropping the excess of the source
  fit = 1,      // show all of the source, with opaque black bars
  stretch = 2,  // ignore the aspect
};

// Where CropScale takes the picture from (source pixels) and where it puts it (output pixels),
// so that a mask of the same source can be mapped the same way.
struct Mapping {
  float sx = 0;
  float sy = 0;
  float sw = 0;
  float sh = 0;
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t dw = 0;
  int32_t dh = 0;
};

}  // namespace tavio
