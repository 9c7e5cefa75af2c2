// The input every benchmark works on: a 1920 x 1080 frame of random pixels (no flat areas a
// shortcut could exploit), made once.
#pragma once

#include <cstdint>
#include <random>

#include "tavio/image/image.h"

namespace bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kOutWidth = 1280;
constexpr int kOutHeight = 720;

inline const tavio::Image& Frame() {
  static const tavio::Image frame = [] {
    tavio::Image img;
    img.Resize(kWidth, kHeight);
    std::mt19937 rng(42);
    for (auto& b : img.pixels) b = static_cast<std::uint8_t>(rng());
    return img;
  }();
  return frame;
}

}  // namespace bench
