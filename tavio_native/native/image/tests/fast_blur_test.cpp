/*
 * Checks FastBlur two ways: against pixel values worked out by hand, and against ReferenceBlur, a
 * slow model that shrinks the source by block averages, box-blurs the small image twice and
 * enlarges it with Resample. Blur wraps the call and supplies fresh scratch images, so no test
 * depends on an earlier one. The comparisons are byte for byte, so the model has to truncate at
 * the same steps as the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

// FastBlur the slow way: block averages, then each box pass summing its whole window.
Image ReferenceBlur(const Image& src, int f, int r) {
  // A factor or radius below 1 counts as 1, and so does a small side that divides to 0: width 3
  // with factor 4 gives sw = 1.
  f = std::max(f, 1);
  r = std::max(r, 1);
  const int sw = std::max(src.width / f, 1), sh = std::max(src.height / f, 1);
  Image small = testing::MakeImage(sw, sh, [&](int x, int y) {
    int sum[3] = {0, 0, 0}, count = 0;
    // The upper bounds clip a block that is larger than the frame, and count holds the pixels
    // really summed, so the average stays right: 3 x 2 with factor 4 divides by 6, not 16.
    for (int sy = y * f; sy < std::min((y + 1) * f, src.height); ++sy) {
      for (int sx = x * f; sx < std::min((x + 1) * f, src.width); ++sx, ++count) {
        for (int c = 0; c < 3; ++c) sum[c] += At(src, sx, sy)[c];
      }
    }
    return Px{static_cast<uint8_t>(sum[0] / count), static_cast<uint8_t>(sum[1] / count),
              static_cast<uint8_t>(sum[2] / count), 255};
  });
  auto box = [&](const Image& in, int dx, int dy) {
    return testing::MakeImage(sw, sh, [&](int x, int y) {
      int sum[3] = {0, 0, 0};
      for (int k = -r; k <= r; ++k) {
        // Clamping repeats the edge pixel, so each sum has exactly 2 * r + 1 samples even when the
        // window is wider than the image.
        const Px p = At(in, std::clamp(x + k * dx, 0, sw - 1), std::clamp(y + k * dy, 0, sh - 1));
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
      const int window = 2 * r + 1;
      return Px{static_cast<uint8_t>(sum[0] / window), static_cast<uint8_t>(sum[1] / window),
                static_cast<uint8_t>(sum[2] / window), 255};
    });
  };
  // Each box call truncates to bytes, so the order (across, then down, twice) affects the result
  // and must stay as it is.
  for (int pass = 0; pass < 2; ++pass) small = box(box(small, 1, 0), 0, 1);
  Image dst;
  dst.Resize(src.width, src.height);
  Resample(small, 0, 0, static_cast<float>(sw), static_cast<float>(sh), dst, 0, 0, src.width, src.height);
  return dst;
}

Image Blur(const Image& src, int f, int r) {
  Image small, tmp, dst;
  FastBlur(src, f, r, small, tmp, dst);
  return dst;
}

TEST(FastBlurTest, OnePixelComesBackOpaque) {
  for (int f : {1, 2, 4}) {
    const Image dst = Blur(testing::Uniform(1, 1, Px{10, 20, 30, 40}), f, 1);
    ASSERT_EQ(dst.width, 1);
    ASSERT_EQ(dst.height, 1);
    EXPECT_EQ(At(dst, 0, 0), (Px{10, 20, 30, 255}));
  }
}

TEST(FastBlurTest, FrameNarrowerThanTheFactorAveragesItsOneBlock) {
  // 3 x 2 with factor 4: one block of six pixels; blue sums to 211, 211 / 6 = 35.
  const uint8_t blues[6] = {10, 20, 30, 40, 50, 61};
  const Image src = testing::MakeImage(3, 2, [&](int x, int y) {
    return Px{blues[y * 3 + x], 90, static_cast<uint8_t>(y * 3 + x), 0};
  });
  const Image dst = Blur(src, 4, 2);
  ASSERT_EQ(dst.width, 3);
  ASSERT_EQ(dst.height, 2);
  // Red holds 0 to 5, which sum to 15, and 15 / 6 truncates to 2. The source alpha of 0 comes back
  // as 255.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(dst, x, y), (Px{35, 90, 15 / 6, 255}));
}

TEST(FastBlurTest, RowsPastTheLastWholeBlockAreNotRead) {
  // 8 x 6 with factor 4: the small image is 2 x 1 from rows 0 to 3; the white rows 4 and 5 fall
  // outside every block.
  const Image src = testing::MakeImage(8, 6, [](int, int y) {
    return y >= 4 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255};
  });
  const Image dst = Blur(src, 4, 3);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(dst, x, y), (Px{0, 0, 0, 255}));
}

struct BlurCase {
  int width, height, factor, radius, workers;
};

TEST(FastBlurTest, MatchesTheSlowBlur) {
  testing::WorkersGuard guard;
  // The sizes include sides that do not divide evenly (301 / 2 = 150, one column left over) and a
  // window far wider than the small image: 20 / 4 = 5 pixels against 201.
  const BlurCase cases[] = {{37, 23, 1, 1, 0}, {64, 40, 2, 3, 0},   {301, 290, 2, 3, 3},
                            {640, 360, 4, 8, 3}, {50, 300, 4, 24, 1}, {20, 20, 4, 100, 0}};
  for (const BlurCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " factor " << c.factor
                                      << " radius " << c.radius);
    SetParallelWorkers(c.workers);
    const Image src = testing::MakeImage(c.width, c.height, [](int x, int y) {
      return Px{static_cast<uint8_t>(x * 5 + y), static_cast<uint8_t>((x ^ y) * 3),
                static_cast<uint8_t>(y * 7 - x), static_cast<uint8_t>(x)};
    });
    const Image dst = Blur(src, c.factor, c.radius);
    EXPECT_EQ(dst.pixels, ReferenceBlur(src, c.factor, c.radius).pixels);
  }
}

TEST(FastBlurTest, DividesByBlocksAndWindowsTooLargeToMultiply) {
  // Blocks of 70 x 70 pixels and windows of 4097 pixels: divisors of 4096 and more.
  const BlurCase cases[] = {{150, 80, 70, 1, 0}, {12, 9, 1, 2048, 0}};
  for (const BlurCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "factor " << c.factor << " radius " << c.radius);
    const Image src = testing::MakeImage(c.width, c.height, [](int x, int y) {
      return Px{static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * y), static_cast<uint8_t>(255 - x),
                255};
    });
    EXPECT_EQ(Blur(src, c.factor, c.radius).pixels, ReferenceBlur(src, c.factor, c.radius).pixels);
  }
}

}  // namespace
}  // namespace tavio
