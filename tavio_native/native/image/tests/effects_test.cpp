/*
 * Checks the picture effects ApplyGain, Sharpen and Vignette, which change an image in place, and
 * MeanLuma, which only measures one. Each effect is compared exactly with a reference function
 * that repeats its arithmetic for one value or position. Alpha must come through every effect
 * unchanged, and settings that ask for no effect must leave the bytes as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

// Raises 1 - v to the gain and turns it back, so 0 and 255 stay put while the values between rise.
// For 128 at gain 2: 1 - (127 / 255)^2 = 0.752, which is 192.
uint8_t GainCurve(int v, float gain) {
  const float f = 1 - std::pow(1 - static_cast<float>(v) / 255, gain);
  return static_cast<uint8_t>(std::round(std::clamp(f, 0.0f, 1.0f) * 255));
}

TEST(ApplyGainTest, LiftsShadowsAlongTheCurve) {
  // Blue runs through all 256 values across a row and green runs the other way. Alpha varies too,
  // so a curve applied to it would be noticed.
  Image img = testing::MakeImage(256, 70, [](int x, int y) {
    return Px{static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), static_cast<uint8_t>(y * 3),
              static_cast<uint8_t>(x)};
  });
  const Image in = img;
  ApplyGain(img, 2);
  EXPECT_EQ(GainCurve(128, 2), 192);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const Px a = At(in, x, y);
      ASSERT_EQ(At(img, x, y), (Px{GainCurve(a[0], 2), GainCurve(a[1], 2), GainCurve(a[2], 2), a[3]}));
    }
  }
  Image grey = testing::Uniform(1, 1, Px{128, 128, 128, 9});
  ApplyGain(grey, 2);
  EXPECT_EQ(At(grey, 0, 0), (Px{192, 192, 192, 9}));
}

TEST(ApplyGainTest, SmallGainsChangeNothing) {
  const Image in = testing::Uniform(4, 4, Px{128, 20, 240, 9});
  // 1.01 itself still counts as no gain, and 0.5 does not darken the picture.
  for (float gain : {1.01f, 1.0f, 0.5f}) {
    Image img = in;
    ApplyGain(img, gain);
    EXPECT_EQ(img.pixels, in.pixels);
  }
}

TEST(MeanLumaTest, GreyAndHalfRed) {
  EXPECT_FLOAT_EQ(MeanLuma(testing::Uniform(64, 48, Px{128, 128, 128, 0})), 128.0f / 255.0f);
  EXPECT_EQ(MeanLuma(Image{}), 0);
  // 100 x 50: step 1, every pixel sampled; the left half is pure red.
  const Image half = testing::MakeImage(100, 50, [](int x, int) {
    return x < 50 ? Px{0, 0, 255, 255} : Px{0, 0, 0, 255};
  });
  // Red weighs 54 in 256ths, and the shift drops the fraction per pixel: 13770 >> 8 = 53. Half the
  // pixels are red, so the mean is 53 / 2 / 255.
  const float red = static_cast<float>((54 * 255) >> 8);
  EXPECT_FLOAT_EQ(MeanLuma(half), red * 2500 / 5000 / 255);
}

TEST(MeanLumaTest, SamplesAGrid) {
  // 200 x 100: step 2; only pixels on even rows and columns are white, the rest black.
  const Image grid = testing::MakeImage(200, 100, [](int x, int y) {
    return x % 2 == 0 && y % 2 == 0 ? Px{255, 255, 255, 0} : Px{0, 0, 0, 0};
  });
  // Only the white pixels are sampled, and the sum is divided by the number of samples. Averaging
  // all pixels would give a quarter.
  EXPECT_FLOAT_EQ(MeanLuma(grid), 1.0f);
}

// Adds the centre's difference from its four neighbours, weighted by k in 256ths. Flat areas give
// 0 and do not change; the result is clamped because edges can overshoot either way.
int Sharpened(int c, int l, int r, int u, int d, int k) {
  const int v = c + (((4 * c - l - r - u - d) * k) >> 8);
  return std::clamp(v, 0, 255);
}

TEST(SharpenTest, ThreeByThreeChangesOnlyTheCentre) {
  // Per channel: centre, then the four neighbours; corners differ to show they are not read.
  Image img = testing::MakeImage(3, 3, [](int x, int y) {
    if (x == 1 && y == 1) return Px{100, 10, 120, 42};
    if (x == 1 || y == 1) return Px{50, 60, 121, 43};
    return Px{255, 255, 0, 44};
  });
  const Image in = img;
  Image scratch;
  const float amount = 100.0f / 256;  // k = 100: shows flooring of negative values
  Sharpen(img, amount, scratch);
  const int k = static_cast<int>(std::trunc(amount * 256));
  // Blue is 100 + (200 * 100 >> 8) = 178. Green is 10 + (-200 * 100 >> 8) = 10 - 79, which is
  // clamped to 0.
  EXPECT_EQ(At(img, 1, 1), (Px{static_cast<uint8_t>(Sharpened(100, 50, 50, 50, 50, k)),
                               static_cast<uint8_t>(Sharpened(10, 60, 60, 60, 60, k)),
                               static_cast<uint8_t>(Sharpened(120, 121, 121, 121, 121, k)), 42}));
  EXPECT_EQ(At(img, 1, 1)[2], 118);  // -4 * 100 / 256 floors to -2
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x != 1 || y != 1) {
        EXPECT_EQ(At(img, x, y), At(in, x, y));
      }
    }
  }
}

TEST(SharpenTest, InnerPixelsOfALargerImage) {
  Image img = testing::MakeImage(6, 70, [](int x, int y) {
    return Px{static_cast<uint8_t>((x * 53 + y * 31) & 255), static_cast<uint8_t>((x * y * 7) & 255),
              static_cast<uint8_t>(y * 3), 200};
  });
  const Image in = img;
  Image scratch;
  Sharpen(img, 1.3f, scratch);
  const int k = static_cast<int>(std::trunc(1.3f * 256));
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 6; ++x) {
      Px want = At(in, x, y);
      // Pixels on the border lack a neighbour and keep their values. For the others, all five
      // values come from the copy made before sharpening, so an implementation that read rows it
      // had already sharpened would fail.
      if (x > 0 && x < 5 && y > 0 && y < 69) {
        for (int c = 0; c < 3; ++c) {
          want[c] = static_cast<uint8_t>(Sharpened(At(in, x, y)[c], At(in, x - 1, y)[c],
                                                   At(in, x + 1, y)[c], At(in, x, y - 1)[c],
                                                   At(in, x, y + 1)[c], k));
        }
      }
      ASSERT_EQ(At(img, x, y), want) << x << "," << y;
    }
  }
}

TEST(SharpenTest, TinyImagesAndZeroAmountAreUnchanged) {
  Image scratch;
  const Image two = testing::MakeImage(2, 2, [](int x, int y) {
    return Px{static_cast<uint8_t>(x * 200), static_cast<uint8_t>(y * 200), 7, 7};
  });
  Image img = two;
  // Two by two pixels have no inner pixel, so even full strength does nothing. The 3 x 3 image
  // below does have one, so there it must be the zero amount that prevents the change.
  Sharpen(img, 1, scratch);
  EXPECT_EQ(img.pixels, two.pixels);
  const Image three = testing::MakeImage(3, 3, [](int x, int) {
    return Px{static_cast<uint8_t>(x * 100), 0, 0, 0};
  });
  img = three;
  Sharpen(img, 0, scratch);
  EXPECT_EQ(img.pixels, three.pixels);
}

// Distance is measured in half diagonals: 0 at the centre, 1 at the corner (0, 0). The darkening
// eases in from 0.45 and would be complete at 1.05, beyond the corner. There t = 0.917 and the
// eased value is 0.98, so amount 1 leaves a weight of 5 out of 255.
uint8_t VignetteWeight(int x, int y, int w, int h, float amount) {
  const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
  const float radius = std::sqrt(cx * cx + cy * cy);
  const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
  const float dist = std::sqrt(dx * dx + dy * dy) / radius;
  const float t = std::clamp((dist - 0.45f) / 0.6f, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::trunc((1 - amount * (t * t) * (3 - 2 * t)) * 255));
}

TEST(VignetteTest, CentreAndCornerWeights) {
  constexpr int w = 64, h = 48;
  for (float amount : {1.0f, 0.5f, 1.0f}) {  // the map is rebuilt for each change
    SCOPED_TRACE(::testing::Message() << "amount " << amount);
    Image img = testing::Uniform(w, h, Px{200, 100, 255, 50});
    Vignette(img, amount);
    // At the exact centre the weight is 255: 255/256 of the value remains.
    EXPECT_EQ(VignetteWeight(32, 24, w, h, amount), 255);
    EXPECT_EQ(At(img, 32, 24), (Px{199, 99, 254, 50}));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{63, 0}, std::pair{10, 30}}) {
      const int wt = VignetteWeight(x, y, w, h, amount);
      EXPECT_EQ(At(img, x, y), (Px{static_cast<uint8_t>((200 * wt) >> 8),
                                   static_cast<uint8_t>((100 * wt) >> 8),
                                   static_cast<uint8_t>((255 * wt) >> 8), 50}))
          << x << "," << y;
    }
    EXPECT_LT(At(img, 0, 0)[0], At(img, 32, 24)[0]);
  }
}

TEST(VignetteTest, NoAmountNoChange) {
  const Image in = testing::Uniform(8, 8, Px{200, 100, 255, 50});
  Image img = in;
  // Has to skip the work altogether: even a full weight of 255 would turn 200 into 199.
  Vignette(img, 0);
  EXPECT_EQ(img.pixels, in.pixels);
}

}  // namespace
}  // namespace tavio
