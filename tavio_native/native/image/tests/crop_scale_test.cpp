/*
 * Compares Resample, CropScale and CropScaleGray byte for byte with scalar formulas written out
 * here, and ComputeMapping with rectangles worked out by hand. TapFor and ExpectedSample give one
 * destination pixel, ExpectResampled applies them over a mapping's destination rectangle, and
 * ExpectedMask gives one mask sample. Where a CropScale test needs the rectangle it takes it from
 * ComputeMapping, so it shows that the picture follows the mapping, not that the mapping is right.
 * The noise comes from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

// The generator is captured by reference, so its sequence runs on from pixel to pixel, and the
// braces draw the four bytes in order. Alpha is random too, which shows whether the scaler makes
// it opaque.
Image Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  return testing::MakeImage(w, h, [&](int, int) {
    return Px{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
              static_cast<uint8_t>(rng())};
  });
}

// w is the weight of i1 in 256ths; i0 has the remaining 256 - w.
struct Tap {
  int i0, i1, w;
};

// One destination column or row, straight from the bilinear definition.
Tap TapFor(int k, float start, float size, int count, int limit) {
  // Maps pixel centres to pixel centres. For 37 columns enlarged to 64, k = 1 gives 1.5 * 37 / 64
  // - 0.5 = 0.367, so i0 = 0 and w = 94. The operations stay in the order MakeResampleTap uses,
  // since a different float rounding could change the truncated weight.
  float f = (static_cast<float>(k) + 0.5f) * size / static_cast<float>(count) + start - 0.5f;
  // Positions before the first centre or past the last one repeat the edge pixel: at limit - 1
  // both taps are the same pixel and w is 0.
  f = std::clamp(f, 0.0f, static_cast<float>(limit - 1));
  const int i0 = static_cast<int>(f);
  return {i0, std::min(i0 + 1, limit - 1), static_cast<int>((f - static_cast<float>(i0)) * 256)};
}

Px ExpectedSample(const Image& src, float sx, float sy, float sw, float sh, int dw, int dh, int k,
                  int i) {
  const Tap cx = TapFor(k, sx, sw, dw, src.width);
  const Tap cy = TapFor(i, sy, sh, dh, src.height);
  // Alpha is expected to be 255 whatever the source holds.
  Px out{0, 0, 0, 255};
  for (int c = 0; c < 3; ++c) {
    // The four weights add up to 65536, so the sum is at most 255 * 65536 and fits an int. Nothing
    // is rounded before the one shift at the end, which is why Resample may blend rows or columns
    // first and still has to match exactly.
    const int v = At(src, cx.i0, cy.i0)[c] * (256 - cx.w) * (256 - cy.w) +
                  At(src, cx.i1, cy.i0)[c] * cx.w * (256 - cy.w) +
                  At(src, cx.i0, cy.i1)[c] * (256 - cx.w) * cy.w +
                  At(src, cx.i1, cy.i1)[c] * cx.w * cy.w;
    out[c] = static_cast<uint8_t>(v >> 16);
  }
  return out;
}

void ExpectResampled(const Image& src, const Mapping& m, const Image& out) {
  for (int i = 0; i < m.dh; ++i) {
    for (int k = 0; k < m.dw; ++k) {
      ASSERT_EQ(At(out, m.dx + k, m.dy + i), ExpectedSample(src, m.sx, m.sy, m.sw, m.sh, m.dw,
                                                            m.dh, k, i))
          << "destination " << k << "," << i;
    }
  }
}

TEST(ResampleTest, MatchesTheBilinearDefinition) {
  const Image src = Noise(37, 23, 1);
  struct Rect {
    float sx, sy, sw, sh;
    int dx, dy, dw, dh;
  };
  // The three enlargements have fewer source rows than destination rows, so Resample blends each
  // source row's columns first; the 11 x 9 case blends the rows first.
  const Rect rects[] = {
      {0, 0, 37, 23, 0, 0, 64, 70},        // enlarge, enough rows for the pool
      {0, 0, 37, 23, 3, 2, 11, 9},         // shrink into an inner rectangle
      {5.5f, 3.25f, 20, 10, 0, 0, 50, 80},  // fractional crop
      {36, 0, 1, 23, 1, 1, 7, 66},         // one source column
  };
  for (const Rect& r : rects) {
    Image out = testing::Uniform(70, 90, Px{9, 9, 9, 9});
    Resample(src, r.sx, r.sy, r.sw, r.sh, out, r.dx, r.dy, r.dw, r.dh);
    Mapping m{r.sx, r.sy, r.sw, r.sh, r.dx, r.dy, r.dw, r.dh};
    ExpectResampled(src, m, out);
    // Outside the destination rectangle nothing changes.
    EXPECT_EQ(At(out, r.dx + r.dw, r.dy), (Px{9, 9, 9, 9}));
  }
}

TEST(ResampleTest, WholePixelsAtTheSameScaleAreCopiedOpaque) {
  // A whole source, and a crop starting on whole pixels, each at its own size: every tap sits on
  // one source pixel with weight 0.
  const Image src = Noise(37, 23, 2);
  // With equal sizes a tap lands on k + start exactly, which leads Resample to its plain row copy.
  // The random source alpha checks that the copy still sets 255.
  const Mapping mappings[] = {{0, 0, 37, 23, 0, 0, 37, 23}, {5, 3, 20, 10, 4, 6, 20, 10}};
  for (const Mapping& m : mappings) {
    Image out = testing::Uniform(40, 30, Px{9, 9, 9, 9});
    Resample(src, m.sx, m.sy, m.sw, m.sh, out, m.dx, m.dy, m.dw, m.dh);
    ExpectResampled(src, m, out);
  }
}

TEST(ResampleTest, ShrinkingMatchesTheBilinearDefinition) {
  // Noise, and pixels that are each 0 or 255, so that the sums reach both ends of their range.
  std::mt19937 rng(3);
  // Green is the opposite of the other channels, so a byte taken from the wrong channel shows.
  const Image extremes = testing::MakeImage(61, 40, [&](int, int) {
    const uint8_t v = rng() % 2 ? 255 : 0;
    return Px{v, static_cast<uint8_t>(255 - v), v, v};
  });
  const Image noise = Noise(192, 108, 4);
  struct Case {
    const Image* src;
    Mapping m;
  };
  // Each case has at least as many source rows as destination rows, so all four take the path that
  // blends rows first and then column pairs. The 72 and 66 row cases reach the 64 rows from which
  // ParallelFor uses its pool; the 17 and 10 row cases run on the calling thread.
  const Case cases[] = {
      {&noise, {0, 0, 192, 108, 0, 0, 128, 72}},          // 1080p to 720p's ratio, rows over the pool
      {&extremes, {0, 0, 61, 40, 2, 1, 29, 17}},          // columns not a multiple of eight
      {&extremes, {40.5f, 3, 30, 30, 0, 0, 13, 10}},      // a crop past the right edge: the last columns clamp
      {&noise, {10.25f, 20.5f, 150, 80, 3, 3, 120, 66}},  // fractional crop
  };
  for (const Case& c : cases) {
    Image out = testing::Uniform(140, 80, Px{9, 9, 9, 9});
    Resample(*c.src, c.m.sx, c.m.sy, c.m.sw, c.m.sh, out, c.m.dx, c.m.dy, c.m.dw, c.m.dh);
    ExpectResampled(*c.src, c.m, out);
    EXPECT_EQ(At(out, c.m.dx + c.m.dw, c.m.dy), (Px{9, 9, 9, 9}));
  }
}

TEST(ComputeMappingTest, FitPutsBarsLeftAndRightOfAFourByThreeSource) {
  const Mapping m = ComputeMapping(640, 480, NormRect{}, FitMode::fit, 1280, 720);
  // A 4:3 picture 720 rows high is 960 columns wide, which leaves 160 on each side.
  EXPECT_EQ(m.dw, static_cast<int>(std::trunc(640.0f / 480.0f * 720.0f)));
  EXPECT_EQ(m.dh, 720);
  EXPECT_EQ(m.dx, (1280 - m.dw) / 2);
  EXPECT_EQ(m.dy, 0);
  EXPECT_FLOAT_EQ(m.sw, 640);
  EXPECT_FLOAT_EQ(m.sh, 480);
}

TEST(ComputeMappingTest, FitBarsRoundTowardZero) {
  // 321 spare columns: 160 on the left, 161 on the right.
  const Mapping m = ComputeMapping(640, 480, NormRect{}, FitMode::fit, 1281, 720);
  EXPECT_EQ(m.dw, 960);
  EXPECT_EQ(m.dx, 160);
  // One spare row halves to 0, so the picture starts at row 0 and the bar is the last row.
  const Mapping v = ComputeMapping(480, 640, NormRect{}, FitMode::fit, 720, 961);
  EXPECT_EQ(v.dh, 960);
  EXPECT_EQ(v.dy, 0);
}

TEST(ComputeMappingTest, FitPutsBarsAboveAndBelowAWideSource) {
  const Mapping m = ComputeMapping(1920, 800, NormRect{}, FitMode::fit, 1280, 720);
  EXPECT_EQ(m.dw, 1280);
  // 1280 / 2.4 is 533.3, cut to 533 rows. Of the 187 left over, 93 go above and 94 below.
  EXPECT_EQ(m.dh, static_cast<int>(std::trunc(1280.0f / (1920.0f / 800.0f))));
  EXPECT_EQ(m.dy, (720 - m.dh) / 2);
  EXPECT_EQ(m.dx, 0);
}

TEST(ComputeMappingTest, FillCropsTopAndBottomEqually) {
  const Mapping m = ComputeMapping(640, 480, NormRect{}, FitMode::fill, 1280, 720);
  // 640 / (16 / 9) keeps 360 of the 480 rows, so 60 are cut at the top and 60 at the bottom.
  const float kept = 640.0f / (1280.0f / 720.0f);
  EXPECT_FLOAT_EQ(m.sh, kept);
  EXPECT_FLOAT_EQ(m.sy, (480 - kept) / 2);
  EXPECT_FLOAT_EQ(480 - (m.sy + m.sh), m.sy);
  EXPECT_FLOAT_EQ(m.sx, 0);
  EXPECT_FLOAT_EQ(m.sw, 640);
  EXPECT_EQ(m.dw, 1280);
  EXPECT_EQ(m.dh, 720);
}

TEST(ComputeMappingTest, FillCropsLeftAndRightOfAWideSource) {
  const Mapping m = ComputeMapping(1000, 200, NormRect{0.1f, 0, 0.8f, 1}, FitMode::fill, 400, 200);
  // Crop 800 x 200 (aspect 4) narrowed to aspect 2: 400 wide, centred in the crop.
  EXPECT_FLOAT_EQ(m.sw, 400);
  // The crop starts at column 100, and narrowing it from 800 to 400 takes 200 off each side.
  EXPECT_FLOAT_EQ(m.sx, 100 + 200);
}

TEST(ComputeMappingTest, CropOriginIsClampedAndKeepsOnePixel) {
  // x = 1.2 would start at column 120; it is held at 100, the width itself, and one column is kept
  // so that the size never becomes 0. The top of -0.5 moves to 0, and the height of 2 is cut to
  // the 50 rows there are.
  const Mapping m = ComputeMapping(100, 50, NormRect{1.2f, -0.5f, 0.5f, 2}, FitMode::stretch, 20, 10);
  EXPECT_FLOAT_EQ(m.sx, 100);
  EXPECT_FLOAT_EQ(m.sw, 1);
  EXPECT_FLOAT_EQ(m.sy, 0);
  EXPECT_FLOAT_EQ(m.sh, 50);
  // A NaN origin counts as 0 and leaves the width alone.
  const Mapping nan = ComputeMapping(100, 50, NormRect{std::numeric_limits<float>::quiet_NaN(), 0,
                                                       0.5f, 1},
                                     FitMode::stretch, 20, 10);
  EXPECT_FLOAT_EQ(nan.sx, 0);
  EXPECT_FLOAT_EQ(nan.sw, 50);
}

TEST(CropScaleTest, FitFillsBarsWithOpaqueBlack) {
  const Px colour{40, 90, 200, 17};
  const Image src = testing::Uniform(640, 480, colour);
  // The odd starting colour shows any bar pixel that was not written.
  Image out = testing::Uniform(1280, 720, Px{1, 2, 3, 4});
  CropScale(src, NormRect{}, FitMode::fit, out);
  const Mapping m = ComputeMapping(640, 480, NormRect{}, FitMode::fit, 1280, 720);
  ASSERT_GT(m.dx, 0);
  const Px black{0, 0, 0, 255};
  const Px inside{colour[0], colour[1], colour[2], 255};
  // In the first, a middle and the last row, looks at the pixels on both sides of each border:
  // columns 159 and 160, then 1119 and 1120. The source is one colour, so blending cannot blur the
  // border.
  for (int y : {0, 359, 719}) {
    EXPECT_EQ(At(out, 0, y), black);
    EXPECT_EQ(At(out, m.dx - 1, y), black);
    EXPECT_EQ(At(out, m.dx, y), inside);
    EXPECT_EQ(At(out, m.dx + m.dw - 1, y), inside);
    EXPECT_EQ(At(out, m.dx + m.dw, y), black);
    EXPECT_EQ(At(out, 1279, y), black);
  }
}

TEST(CropScaleTest, FillShowsTheMiddleRows) {
  // Rows outside the kept band are red above and blue below; both bleed in by the same weight.
  const Image src = testing::MakeImage(64, 48, [](int, int y) {
    if (y < 6) return Px{0, 0, 255, 255};
    if (y >= 42) return Px{255, 0, 0, 255};
    return Px{100, 100, 100, 255};
  });
  Image out;
  out.Resize(128, 72);
  CropScale(src, NormRect{}, FitMode::fill, out);
  const Mapping m = ComputeMapping(64, 48, NormRect{}, FitMode::fill, 128, 72);
  EXPECT_FLOAT_EQ(m.sy, 6);
  ExpectResampled(src, m, out);
  // Output row 0 samples source position 5.75: a quarter of red row 5 and three quarters of grey
  // row 6, so red is (255 * 64 + 100 * 192) >> 8 = 138. Row 71 samples 41.25, which takes the same
  // quarter from blue row 42.
  const Px top = At(out, 10, 0), bottom = At(out, 10, 71);
  EXPECT_EQ(top[2] - 100, bottom[0] - 100);
  EXPECT_EQ(At(out, 10, 36), (Px{100, 100, 100, 255}));
}

TEST(CropScaleTest, CropPastTheRightEdgeShowsTheLastColumn) {
  // The last column differs from the rest in colour, and its green carries the row, so both a
  // wrong column and a wrong row show.
  const Image src = testing::MakeImage(100, 50, [](int x, int y) {
    return x == 99 ? Px{10, static_cast<uint8_t>(y), 30, 255} : Px{200, 200, 200, 255};
  });
  Image out;
  out.Resize(20, 10);
  CropScale(src, NormRect{1.2f, 0, 0.5f, 1}, FitMode::stretch, out);
  const Mapping m = ComputeMapping(100, 50, NormRect{1.2f, 0, 0.5f, 1}, FitMode::stretch, 20, 10);
  ExpectResampled(src, m, out);
  // The origin is held at 100 with width 1, so sample positions start above 99.5 and clamp to 99:
  // all 20 output columns read the last source column.
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(At(out, x, 0)[0], 10);
    EXPECT_EQ(At(out, x, 0)[2], 30);
  }
}

TEST(CropScaleTest, EmptyImagesAreLeftAlone) {
  Image empty;
  Image out = testing::Uniform(4, 4, Px{5, 5, 5, 5});
  // With no source there is nothing to fit, and the output is not even cleared to black.
  CropScale(empty, NormRect{}, FitMode::fit, out);
  EXPECT_EQ(At(out, 0, 0), (Px{5, 5, 5, 5}));
  Image none;
  CropScale(out, NormRect{}, FitMode::fit, none);
  EXPECT_TRUE(none.pixels.empty());
}

// Mask sampling in single precision, as defined for mapping a mask into output geometry.
uint8_t ExpectedMask(const Gray& mask, const Mapping& m, int srcW, int srcH, int rows, int cols,
                     int i, int j) {
  // Mask pixels per source pixel, as the mapping is given in source pixels while the mask may be
  // smaller: 16 / 640 = 0.025.
  const float kx = static_cast<float>(mask.width) / static_cast<float>(srcW);
  const float ky = static_cast<float>(mask.height) / static_cast<float>(srcH);
  // The crop's size and origin are scaled to the mask before the half-pixel shift. As in TapFor,
  // the order of the float operations matters, because the result is truncated to a byte.
  const float fy = std::clamp(ky * m.sh * (static_cast<float>(i) + 0.5f) / static_cast<float>(rows) +
                                  m.sy * ky - 0.5f,
                              0.0f, static_cast<float>(mask.height - 1));
  const float fx = std::clamp(kx * m.sw * (static_cast<float>(j) + 0.5f) / static_cast<float>(cols) +
                                  m.sx * kx - 0.5f,
                              0.0f, static_cast<float>(mask.width - 1));
  const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, mask.height - 1);
  const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, mask.width - 1);
  const float t = fy - static_cast<float>(y0), s = fx - static_cast<float>(x0);
  auto v = [&](int x, int y) { return static_cast<float>(mask.pixels[y * mask.width + x]); };
  // Unlike ExpectedSample, this keeps the fractions as floats rather than 256ths and truncates
  // once, after both blends.
  return static_cast<uint8_t>(std::trunc((v(x0, y1) * (1 - s) + v(x1, y1) * s) * t +
                                         (v(x0, y0) * (1 - s) + v(x1, y0) * s) * (1 - t)));
}

TEST(CropScaleGrayTest, MapsTheMaskLikeThePicture) {
  Gray mask;
  mask.Resize(16, 12);
  // Steps of 37 wrap at 256, which gives neighbouring mask pixels clearly different values.
  for (size_t p = 0; p < mask.pixels.size(); ++p) mask.pixels[p] = static_cast<uint8_t>(p * 37);
  // A 4:3 source fitted into 16:9: the bars of the mask stay 0.
  const Mapping m = ComputeMapping(640, 480, NormRect{}, FitMode::fit, 1280, 720);
  Gray dst;
  CropScaleGray(mask, m, 640, 480, 1280, 720, 64, 36, dst);
  ASSERT_EQ(dst.width, 64);
  ASSERT_EQ(dst.height, 36);
  const float ex = 64.0f / 1280.0f, ey = 36.0f / 720.0f;
  // The mapping's rectangle at a twentieth of the output size: dx 160 becomes 8 and dw 960 becomes
  // 48, so columns 8 to 55 hold the mask. The origin is truncated and the size rounded up, then
  // limited to what fits.
  const int ox = static_cast<int>(std::trunc(static_cast<float>(m.dx) * ex));
  const int cols = std::min(64 - ox, static_cast<int>(std::ceil(ex * static_cast<float>(m.dw))));
  const int rows = std::min(36, static_cast<int>(std::ceil(ey * static_cast<float>(m.dh))));
  ASSERT_GT(ox, 0);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t got = dst.pixels[y * 64 + x];
      // No check for rows above the picture is needed, as dy is 0 for this mapping.
      if (x < ox || x >= ox + cols || y >= rows) {
        ASSERT_EQ(got, 0) << x << "," << y;
      } else {
        ASSERT_EQ(got, ExpectedMask(mask, m, 640, 480, rows, cols, y, x - ox)) << x << "," << y;
      }
    }
  }
}

TEST(CropScaleGrayTest, RowsOverThePoolFollowTheFormula) {
  testing::WorkersGuard guard;
  // With 3 workers, ParallelFor splits 144 rows into 2 * 3 + 2 = 8 tasks of 18 rows.
  SetParallelWorkers(3);
  Gray mask;
  mask.Resize(16, 12);
  for (size_t p = 0; p < mask.pixels.size(); ++p) mask.pixels[p] = static_cast<uint8_t>(p * 53);
  // Stretch leaves no bars, so the formula holds for the whole mask without an offset.
  const Mapping m = ComputeMapping(640, 480, NormRect{0.1f, 0.2f, 0.7f, 0.6f}, FitMode::stretch, 1280, 720);
  Gray dst;
  CropScaleGray(mask, m, 640, 480, 1280, 720, 256, 144, dst);
  ASSERT_EQ(dst.height, 144);
  for (int y = 0; y < 144; ++y) {
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(dst.pixels[y * 256 + x], ExpectedMask(mask, m, 640, 480, 144, 256, y, x)) << x << "," << y;
    }
  }
}

TEST(CropScaleGrayTest, EmptyMaskGivesZeros) {
  Gray mask, dst;
  // The old size and the nines must both be gone afterwards: an empty mask still gives an output
  // of the requested size, all 0.
  dst.Resize(3, 3);
  std::fill(dst.pixels.begin(), dst.pixels.end(), 9);
  CropScaleGray(mask, Mapping{0, 0, 10, 10, 0, 0, 10, 10}, 10, 10, 10, 10, 5, 4, dst);
  EXPECT_EQ(dst.width, 5);
  EXPECT_EQ(dst.height, 4);
  EXPECT_TRUE(std::all_of(dst.pixels.begin(), dst.pixels.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace tavio
