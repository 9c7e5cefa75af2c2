/*
 * Checks BlendRgba against a scalar blend written out here, and ToRgba against known pixels.
 * Bitmaps hold their bytes as R, G, B, A while images hold B, G, R, A, so the expected values swap
 * red and blue. The colours and positions used differ by channel, which makes a missed swap
 * visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

struct ComposeCase {
  uint8_t alpha;
  float opacity;
};

// The blend of one bitmap pixel (R, G, B, A) over a destination pixel (B, G, R, A).
Px ExpectedBlend(const uint8_t rgba[4], Px d, float opacity) {
  // Opacity becomes 0..256 rather than 0..255, so that 1.0 leaves the alpha whole: 255 * 256 >> 8
  // = 255.
  const int o = static_cast<int>(std::trunc(std::clamp(opacity, 0.0f, 1.0f) * 256));
  int a = rgba[3] * o;
  // Below 256 the combined alpha would shift down to 0. At opacity 0.5, alpha 1 gives 128 and
  // changes nothing, while alpha 2 gives 256 and blends with a = 1.
  if (a < 256) return d;
  a >>= 8;
  // Alpha 128 at full opacity, blue 240 over 50: (128 * 240 + 50 * 127) / 255 = 145. The
  // destination's own alpha is kept.
  return {static_cast<uint8_t>((a * rgba[2] + d[0] * (255 - a)) / 255),
          static_cast<uint8_t>((a * rgba[1] + d[1] * (255 - a)) / 255),
          static_cast<uint8_t>((a * rgba[0] + d[2] * (255 - a)) / 255), d[3]};
}

TEST(BlendRgbaTest, AlphaThresholdOpacityAndChannelOrder) {
  const Px dst_px{50, 100, 150, 77};
  // Opacities 1.7 and -1 must act as 1 and 0.
  const ComposeCase cases[] = {{1, 0.5f},   {1, 1.0f},   {2, 0.5f},   {255, 1.0f}, {255, 0.0f},
                             {128, 1.0f}, {200, 0.3f}, {255, 1.7f}, {90, -1.0f}};
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << int(c.alpha) << " opacity " << c.opacity);
    const uint8_t rgba[4] = {10, 20, 240, c.alpha};
    Image dst = testing::Uniform(1, 1, dst_px);
    BlendRgba(rgba, 1, 1, 0, 0, c.opacity, dst);
    EXPECT_EQ(At(dst, 0, 0), ExpectedBlend(rgba, dst_px, c.opacity));
  }
}

TEST(BlendRgbaTest, EdgeCasesOfTheThreshold) {
  const Px dst_px{50, 100, 150, 77};
  const uint8_t faint[4] = {10, 20, 240, 1};
  Image dst = testing::Uniform(1, 1, dst_px);
  BlendRgba(faint, 1, 1, 0, 0, 0.5f, dst);
  EXPECT_EQ(At(dst, 0, 0), dst_px);
  const uint8_t opaque[4] = {10, 20, 240, 255};
  BlendRgba(opaque, 1, 1, 0, 0, 1.0f, dst);
  EXPECT_EQ(At(dst, 0, 0), (Px{240, 20, 10, 77}));
}

TEST(BlendRgbaTest, BitmapIsClippedAtEveryEdge) {
  // A 3 x 3 opaque bitmap whose pixels carry their position, placed over a 4 x 70 image.
  std::vector<uint8_t> bitmap(70 * 3 * 4);
  for (int r = 0; r < 70; ++r) {
    for (int c = 0; c < 3; ++c) {
      uint8_t* p = &bitmap[(r * 3 + c) * 4];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(r);
      p[2] = 99;
      p[3] = 255;
    }
  }
  const Px base{7, 7, 7, 7};
  // At x = -2 only the bitmap's last column lands in the image, at x = 3 only its first. At y = -5
  // the first five rows are cut off, at y = 3 the last three.
  for (int x : {-2, -1, 0, 2, 3}) {
    for (int y : {-5, 0, 3}) {
      SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
      Image dst = testing::Uniform(4, 70, base);
      BlendRgba(bitmap.data(), 3, 70, x, y, 1.0f, dst);
      for (int dy = 0; dy < 70; ++dy) {
        for (int dx = 0; dx < 4; ++dx) {
          const int c = dx - x, r = dy - y;
          const Px want = c >= 0 && c < 3 && r >= 0 && r < 70
                              ? Px{99, static_cast<uint8_t>(r), static_cast<uint8_t>(c), 7}
                              : base;
          ASSERT_EQ(At(dst, dx, dy), want) << dx << "," << dy;
        }
      }
    }
  }
}

TEST(ToRgbaTest, SwapsBlueAndRedAndMakesAlphaOpaque) {
  // Alpha 9 shows that the source's alpha is replaced, not copied.
  const Image img = testing::MakeImage(3, 70, [](int x, int y) {
    return Px{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200, 9};
  });
  std::vector<uint8_t> out;
  ToRgba(img, out);
  ASSERT_EQ(out.size(), 3u * 70u * 4u);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = &out[(y * 3 + x) * 4];
      ASSERT_EQ(p[0], 200);
      ASSERT_EQ(p[1], y);
      ASSERT_EQ(p[2], x);
      ASSERT_EQ(p[3], 255);
    }
  }
  // `out` still holds 840 bytes from the call above, so this also checks that they are dropped.
  ToRgba(Image{}, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tavio
