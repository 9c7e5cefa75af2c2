#pragma once

#include <array>
#include <cstdint>

#include "tavio/image/image_ops.h"

namespace tavio::testing {

using Px = std::array<uint8_t, 4>;  // B, G, R, A

template <class Fn>
Image MakeImage(int w, int h, Fn fn) {
  Image img;
  img.Resize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Px p = fn(x, y);
      for (int c = 0; c < 4; ++c) img.row(y)[x * 4 + c] = p[c];
    }
  }
  return img;
}

inline Image Uniform(int w, int h, Px p) {
  return MakeImage(w, h, [&](int, int) { return p; });
}

inline Px At(const Image& img, int x, int y) {
  const uint8_t* p = img.row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Restores the pool's worker count when a test that changes it ends.
class WorkersGuard {
 public:
  WorkersGuard() : saved_(ParallelWorkers()) {}
  ~WorkersGuard() { SetParallelWorkers(saved_); }

 private:
  int saved_;
};

}  // namespace tavio::testing
