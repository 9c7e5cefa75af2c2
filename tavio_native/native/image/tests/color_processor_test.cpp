/*
 * Checks ColorProcessor against a small reference model worked out in the test. Configure turns an
 * Adjustments into one 256-entry table per channel and an integer matrix scaled by 4096; Apply
 * then runs an image through the tables first and the matrix second. Matrix cases go through
 * ExpectMatrixOnly, which compares whole images with ExpectedMatrixPixel, while table cases
 * compare entries with ExpectedEntry. Reference matrices are in R, G, B order, but pixels, tables
 * and the processor's own matrix start with blue. Comparisons are exact, so the model must round
 * and truncate at the same points as the processor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

using M3 = std::array<std::array<float, 3>, 3>;  // R, G, B order

// The luma weights of Rec. 709 for R, G and B. They add up to 1, so a grey pixel keeps its value
// when it is reduced to luma.
const float kW[3] = {0.2126f, 0.7152f, 0.0722f};

M3 Eye() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// The right-hand matrix acts on the pixel first: Mul(look, hue) turns the hue and then applies the
// look.
M3 Mul(const M3& a, const M3& b) {
  M3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return m;
}

// Blends luma grey (s = 0) with the identity (s = 1); a larger s pushes colours away from grey.
// Each row adds up to 1 for every s, so greys do not move.
M3 Sat(float s) {
  M3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = (1 - s) * kW[j] + (i == j ? s : 0.0f);
  return m;
}

// Reference pixel: tables are neutral in these cases, so only the matrix acts.
Px ExpectedMatrixPixel(const M3& m, float offset, Px in) {
  // The offset is a fraction of full scale, brought into the matrix's fixed point: an offset of 1
  // becomes 255 * 4096 = 1044480.
  const int off = static_cast<int>(std::round(offset * 255 * 4096));
  const int rgb[3] = {in[2], in[1], in[0]};
  int out_rgb[3];
  for (int i = 0; i < 3; ++i) {
    int x = off;
    // Each coefficient is rounded to an integer before it is multiplied. Rounding the finished sum
    // instead could differ by one level and break the exact comparison.
    for (int j = 0; j < 3; ++j) x += static_cast<int>(std::round(4096 * m[i][j])) * rgb[j];
    // Sums below 4096, negative ones included, are less than one level and give 0, so a negative
    // number is never shifted. Larger sums are truncated and capped at 255.
    out_rgb[i] = x > 4095 ? std::min(x >> 12, 255) : 0;
  }
  return {static_cast<uint8_t>(out_rgb[2]), static_cast<uint8_t>(out_rgb[1]),
          static_cast<uint8_t>(out_rgb[0]), in[3]};
}

// Strength d moves from the identity to the full look: a coefficient of 1.1 at d = 0.6 becomes
// 0.66 + 0.4 = 1.06.
M3 Blend(const M3& look, float d) {
  M3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = d * look[i][j] + (1 - d) * (i == j ? 1.0f : 0.0f);
  return m;
}

// The fixed seed gives the same 9 x 70 image on every call, so a test can call it again for its
// input and a failing pixel stays at the same place.
Image Samples() {
  std::mt19937 rng(7);
  Image img = testing::MakeImage(9, 70, [&](int, int) {
    return Px{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
              static_cast<uint8_t>(rng())};
  });
  // Extremes first.
  const Px extremes[] = {{0, 0, 0, 255}, {255, 255, 255, 0}, {255, 0, 0, 1}, {0, 128, 255, 2}};
  for (int k = 0; k < 4; ++k) std::copy(extremes[k].begin(), extremes[k].end(), img.row(0) + k * 4);
  return img;
}

// Valid only for adjustments that leave the tables neutral. The caller passes m and offset with
// the filter strength already worked in, since nothing here reads it from adj.
void ExpectMatrixOnly(const Adjustments& adj, const M3& m, float offset) {
  ColorProcessor proc;
  proc.Configure(adj);
  const Image in = Samples();
  // Apply works in place, so the untouched copy is kept as input for the reference.
  Image out = in;
  proc.Apply(out);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      ASSERT_EQ(At(out, x, y), ExpectedMatrixPixel(m, offset, At(in, x, y))) << x << "," << y;
}

TEST(ColorProcessorTest, NeutralAdjustmentsChangeNothing) {
  ColorProcessor proc;
  EXPECT_TRUE(proc.identity());
  EXPECT_FALSE(proc.matrix_active());
  Adjustments adj;
  // Sharpness and vignette are no concern of this processor, and a strength without a chosen
  // filter has nothing to scale, so all three must leave it an identity.
  adj.sharpness = 0.7f;
  adj.vignette = 0.5f;
  adj.filterStrength = 0.2f;
  proc.Configure(adj);
  EXPECT_TRUE(proc.identity());
  const Image in = Samples();
  Image out = in;
  proc.Apply(out);
  EXPECT_EQ(out.pixels, in.pixels);
}

TEST(ColorProcessorTest, InvertLook) {
  Adjustments adj;
  adj.filter = 9;
  ColorProcessor proc;
  proc.Configure(adj);
  EXPECT_FALSE(proc.identity());
  EXPECT_TRUE(proc.matrix_active());
  Image img = testing::MakeImage(3, 1, [](int x, int) {
    // With coefficient -1 and offset 1, the value 100 gives 1044480 - 409600 = 634880, and 634880
    // >> 12 = 155. Alpha 33 must pass through.
    const uint8_t v = x == 0 ? 0 : (x == 1 ? 255 : 100);
    return Px{v, v, v, 33};
  });
  proc.Apply(img);
  EXPECT_EQ(At(img, 0, 0), (Px{255, 255, 255, 33}));
  EXPECT_EQ(At(img, 1, 0), (Px{0, 0, 0, 33}));
  EXPECT_EQ(At(img, 2, 0), (Px{155, 155, 155, 33}));
  ExpectMatrixOnly(adj, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 1);

  // A chosen look at strength 0 no longer counts as identity, yet its matrix is inactive and
  // pixels stay as they were. Reusing proc also shows that Configure drops the earlier invert
  // matrix.
  adj.filterStrength = 0;
  proc.Configure(adj);
  EXPECT_FALSE(proc.identity());
  EXPECT_FALSE(proc.matrix_active());
  const Image in = Samples();
  Image out = in;
  proc.Apply(out);
  EXPECT_EQ(out.pixels, in.pixels);
}

TEST(ColorProcessorTest, MonoAndSepiaLooksWithStrength) {
  const M3 mono{{{kW[0], kW[1], kW[2]}, {kW[0], kW[1], kW[2]}, {kW[0], kW[1], kW[2]}}};
  const M3 sepia{{{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}}};
  // A strength of 3 is clamped, so it must give the same result as 1.
  for (float strength : {1.0f, 0.5f, 0.25f, 3.0f}) {
    SCOPED_TRACE(::testing::Message() << "strength " << strength);
    const float d = std::clamp(strength, 0.0f, 1.0f);
    Adjustments adj;
    adj.filterStrength = strength;
    adj.filter = 1;
    ExpectMatrixOnly(adj, Blend(mono, d), 0);
    adj.filter = 2;
    ExpectMatrixOnly(adj, Blend(sepia, d), 0);
  }
}

TEST(ColorProcessorTest, MonoMakesGrey) {
  Adjustments adj;
  adj.filter = 1;
  ColorProcessor proc;
  proc.Configure(adj);
  Image img = Samples();
  proc.Apply(img);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const Px p = At(img, x, y);
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
    }
  }
}

TEST(ColorProcessorTest, MatrixIsStoredBlueGreenRed) {
  Adjustments adj;
  adj.filter = 2;
  ColorProcessor proc;
  proc.Configure(adj);
  // Rows and columns are both reversed against the R, G, B tables used here: entry [r][c] is the
  // reference entry [2 - r][2 - c].
  const ColorProcessor::Matrix& m = proc.matrix();
  // Blue output row, inputs blue, green, red: the sepia row for B read backwards.
  EXPECT_EQ(m[0][0], std::lround(4096 * 0.131f));
  EXPECT_EQ(m[0][1], std::lround(4096 * 0.534f));
  EXPECT_EQ(m[0][2], std::lround(4096 * 0.272f));
  EXPECT_EQ(m[2][0], std::lround(4096 * 0.189f));
  EXPECT_EQ(m[2][2], std::lround(4096 * 0.393f));
  EXPECT_EQ(m[1][3], 0);
}

TEST(ColorProcessorTest, SaturationMinusOneIsLumaGrey) {
  Adjustments adj;
  adj.saturation = -1;
  ExpectMatrixOnly(adj, Sat(0), 0);
  ColorProcessor proc;
  proc.Configure(adj);
  Image img = testing::Uniform(1, 1, Px{30, 200, 90, 5});
  proc.Apply(img);
  // The rounded weights are 871, 2929 and 296, which add up to 4096. The sum is 78390 + 585800 +
  // 8880 = 673070, and shifting by 12 gives grey 164.
  const int x = std::lround(4096 * kW[0]) * 90 + std::lround(4096 * kW[1]) * 200 +
                std::lround(4096 * kW[2]) * 30;
  const uint8_t grey = static_cast<uint8_t>(x >> 12);
  EXPECT_EQ(At(img, 0, 0), (Px{grey, grey, grey, 5}));
}

TEST(ColorProcessorTest, SaturationThenHueThenLook) {
  Adjustments adj;
  adj.saturation = 0.3f;
  adj.hue = 40;
  adj.filter = 4;
  adj.filterStrength = 0.6f;
  const float r = 40 * 3.14159265358979f / 180;
  const float c = std::cos(r), n = std::sin(r);
  // At 0 degrees (c = 1, n = 0) this is the identity. Every row adds up to 1 at any angle, so
  // greys stay grey.
  const M3 hue{{{0.213f + 0.787f * c - 0.213f * n, 0.715f - 0.715f * c - 0.715f * n,
                 0.072f - 0.072f * c + 0.928f * n},
                {0.213f - 0.213f * c + 0.143f * n, 0.715f + 0.285f * c + 0.140f * n,
                 0.072f - 0.072f * c - 0.283f * n},
                {0.213f - 0.213f * c - 0.787f * n, 0.715f - 0.715f * c + 0.715f * n,
                 0.072f + 0.928f * c + 0.072f * n}}};
  const M3 warm{{{1.1f, 0, 0}, {0, 1.02f, 0}, {0, 0, 0.88f}}};
  // Read from right to left: saturation, hue, look. Only the look is blended with the strength;
  // saturation and hue act in full.
  ExpectMatrixOnly(adj, Mul(Mul(Blend(warm, 0.6f), hue), Sat(1.3f)), 0);
}

TEST(ColorProcessorTest, LooksWithOffsets) {
  struct LookCase {
    int filter;
    M3 matrix;
    float offset;
  };
  auto scaled = [](M3 m, float k) {
    for (auto& row : m)
      for (float& v : row) v *= k;
    return m;
  };
  const M3 luma{{{kW[0], kW[1], kW[2]}, {kW[0], kW[1], kW[2]}, {kW[0], kW[1], kW[2]}}};
  // Offsets are given for full strength and shrink with it: look 6 at 0.4 adds 0.08 * 0.4 = 0.032
  // of full scale.
  const LookCase cases[] = {{3, Sat(1.4f), 0},
                            {5, {{{0.9f, 0, 0}, {0, 1.0f, 0}, {0, 0, 1.12f}}}, 0},
                            {6, scaled(Sat(0.75f), 0.85f), 0.08f},
                            {7, scaled(luma, 1.3f), -0.12f},
                            {8, scaled(Sat(1.2f), 1.08f), -0.03f}};
  for (const LookCase& c : cases) {
    for (float d : {1.0f, 0.4f}) {
      SCOPED_TRACE(::testing::Message() << "look " << c.filter << " strength " << d);
      Adjustments adj;
      adj.filter = c.filter;
      adj.filterStrength = d;
      ExpectMatrixOnly(adj, Blend(c.matrix, d), c.offset * d);
    }
  }
  // A filter number without a look must act as the identity.
  Adjustments unknown;
  unknown.filter = 12;
  ExpectMatrixOnly(unknown, Eye(), 0);
}

// One table entry, with channel 0 as blue. The order matters: exposure, contrast around 0.5,
// brightness, channel gain, clamp, gamma.
uint8_t ExpectedEntry(const Adjustments& a, int channel, int i) {
  const float e = std::exp2(a.exposure);
  // Positive contrast steepens faster than negative contrast flattens: 0.4 gives slope 1.6 and
  // -0.4 gives 0.6. At -1 the slope is 0.
  const float t = a.contrast >= 0 ? 1.5f * a.contrast + 1 : a.contrast + 1;
  const float p = 1 / std::max(a.gamma, 0.1f);
  const float c[3] = {1 - 0.12f * a.temperature, 1 - 0.1f * a.tint, 1 + 0.12f * a.temperature};
  float v = (a.brightness * 0.4f + ((static_cast<float>(i) / 255 * e - 0.5f) * t + 0.5f)) * c[channel];
  // Clamping comes before the power because a negative base with a fractional exponent gives NaN.
  v = std::pow(std::clamp(v, 0.0f, 1.0f), p);
  return static_cast<uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255));
}

TEST(ColorProcessorTest, ContrastMinusOneIsFlat) {
  Adjustments adj;
  adj.contrast = -1;
  ColorProcessor proc;
  proc.Configure(adj);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(proc.tables()[k][i], 128);  // round(0.5 * 255)
  adj.brightness = 0.25f;
  adj.temperature = 0.5f;
  adj.tint = -0.4f;
  proc.Configure(adj);
  // The flat level 0.5 + 0.1 = 0.6 is scaled per channel: blue 0.94 gives 144, green 1.04 gives
  // 159 and red 1.06 gives 162.
  for (int k = 0; k < 3; ++k) {
    const uint8_t flat = static_cast<uint8_t>(std::round((0.5f + 0.25f * 0.4f) *
                                                         (k == 0 ? 0.94f : k == 1 ? 1.04f : 1.06f) * 255));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(proc.tables()[k][i], flat) << k << " " << i;
  }
  EXPECT_FALSE(proc.matrix_active());
  Image img = testing::Uniform(2, 2, Px{3, 99, 250, 40});
  proc.Apply(img);
  EXPECT_EQ(At(img, 1, 1),
            (Px{proc.tables()[0][0], proc.tables()[1][0], proc.tables()[2][0], 40}));
}

TEST(ColorProcessorTest, TablesFollowTheCurve) {
  Adjustments cases[4];
  cases[0].gamma = 0.05f;
  cases[1].exposure = 1;
  cases[2].contrast = 0.4f;
  cases[2].brightness = -0.2f;
  cases[2].gamma = 2.2f;
  cases[3].temperature = -0.7f;
  cases[3].tint = 0.3f;
  for (const Adjustments& a : cases) {
    ColorProcessor proc;
    proc.Configure(a);
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 256; ++i) ASSERT_EQ(proc.tables()[k][i], ExpectedEntry(a, k, i));
  }
  // Gamma 0.05 is taken as 0.1.
  Adjustments tenth;
  tenth.gamma = 0.1f;
  ColorProcessor low, floor;
  low.Configure(cases[0]);
  floor.Configure(tenth);
  EXPECT_EQ(low.tables(), floor.tables());
  // The exponent is 1 / 0.1 = 10, which crushes 64 to 0.
  EXPECT_EQ(low.tables()[1][64], static_cast<uint8_t>(std::round(std::pow(64 / 255.0f, 10.0f) * 255)));
  // One stop of exposure doubles.
  ColorProcessor bright;
  bright.Configure(cases[1]);
  EXPECT_EQ(bright.tables()[2][100], 200);
  EXPECT_EQ(bright.tables()[2][200], 255);
}

TEST(ColorProcessorTest, TablesThenMatrix) {
  Adjustments adj;
  adj.exposure = 0.5f;
  adj.filter = 9;
  ColorProcessor proc;
  proc.Configure(adj);
  Image img = testing::Uniform(1, 1, Px{10, 60, 90, 1});
  proc.Apply(img);
  // Works out as 255 minus the table entry. Blue 10 becomes 14 in the table and then 241; with the
  // matrix first it would be 245 and then 255, so the wrong order fails.
  auto inverted = [&](int k, int v) {
    const int x = -4096 * proc.tables()[k][v] + 255 * 4096;
    return static_cast<uint8_t>(x > 4095 ? std::min(x >> 12, 255) : 0);
  };
  EXPECT_EQ(At(img, 0, 0), (Px{inverted(0, 10), inverted(1, 60), inverted(2, 90), 1}));
}

}  // namespace
}  // namespace tavio
