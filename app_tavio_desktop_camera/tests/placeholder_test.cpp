// The placeholder picture against its geometry: colours from the formula, the title's size and
// baseline, both lines centred, and drawing once per size.
#include "placeholder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tavio::camera {
namespace {

struct Ink {
  int top = -1, bottom = -1, left = -1, right = -1;
  double centreX() const { return (left + right + 1) / 2.0; }
  int height() const { return bottom - top + 1; }
};

// Bounding box of text pixels (far brighter than background and glow) between two rows.
Ink inkBetween(const PixelBuffer& b, int fromRow, int toRow) {
  Ink ink;
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < b.width; ++x) {
      if (b.data[size_t(y) * b.stride + size_t(x) * 4 + 2] < 80) continue;  // red channel
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
    }
  return ink;
}

std::array<double, 3> expectedBackground(double cx, double cy, double x, double y, double H) {
  // Background, then the glow with alpha falling from 0.18 to 0 across 0.45 H.
  const double bg[3] = {0.059, 0.043, 0.043};  // B, G, R
  const double glow[3] = {1.0, 0.45, 0.35};
  double t = std::hypot(x - cx, y - cy) / (0.45 * H);
  double a = t >= 1 ? 0 : 0.18 * (1 - t);
  std::array<double, 3> out;
  for (int i = 0; i < 3; ++i) out[size_t(i)] = 255 * (bg[i] * (1 - a) + glow[i] * a);
  return out;
}

TEST(Placeholder, PaintsBackgroundAndGlowAsTheFormulaSays) {
  Placeholder placeholder;
  for (auto [W, H] : {std::pair{640, 360}, {1280, 720}}) {
    auto b = placeholder.buffer(W, H);
    ASSERT_TRUE(b);
    // Glow centre at 0.52 H from the bottom, i.e. 0.48 H from the top.
    const double cx = 0.5 * W, cy = 0.48 * H;
    const std::vector<std::pair<int, int>> points{{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1},
                                                  {W / 2, int(0.54 * H)}, {W / 2, int(0.95 * H)},
                                                  {int(0.25 * W), int(0.48 * H)}};
    for (auto [x, y] : points) {
      auto expected = expectedBackground(cx, cy, x + 0.5, y + 0.5, H);
      const uint8_t* p = b->data + size_t(y) * b->stride + size_t(x) * 4;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], expected[size_t(c)], 3.0) << W << " " << x << "," << y << " c" << c;
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(Placeholder, SetsTheTitleAndSubtitleOnTheirBaselinesCentred) {
  Placeholder placeholder;
  const int W = 640, H = 360;
  auto b = placeholder.buffer(W, H);
  ASSERT_TRUE(b);
  const double titleSize = 0.11 * H, subtitleSize = 0.032 * H;  // 39.6 and 11.52
  const double titleBaseline = H - 0.5 * H, subtitleBaseline = H - 0.4 * H;  // top-down rows
  Ink title = inkBetween(*b, 0, int(0.55 * H));
  Ink subtitle = inkBetween(*b, int(0.55 * H), H);
  ASSERT_GE(title.top, 0);
  ASSERT_GE(subtitle.top, 0);
  // "Tavio" has no descender: it stands on the baseline, as tall as a capital of a 39.6 px face.
  EXPECT_NEAR(title.bottom + 1, titleBaseline, 1.5);
  EXPECT_GE(title.height(), 0.65 * titleSize);
  EXPECT_LE(title.height(), 0.80 * titleSize);
  // The subtitle reaches from cap height to the descenders of "p" and "y".
  EXPECT_LE(subtitle.top, subtitleBaseline - 0.6 * subtitleSize);
  EXPECT_GE(subtitle.top, subtitleBaseline - 0.85 * subtitleSize);
  EXPECT_GE(subtitle.bottom + 1, subtitleBaseline + 0.15 * subtitleSize);
  EXPECT_LE(subtitle.bottom + 1, subtitleBaseline + 0.35 * subtitleSize);
  EXPECT_NEAR(title.centreX(), 0.5 * W, 3.0);
  EXPECT_NEAR(subtitle.centreX(), 0.5 * W, 3.0);
}

TEST(Placeholder, ScalesEveryMeasureWithTheHeight) {
  Placeholder small, large;
  auto a = small.buffer(640, 360);
  auto b = large.buffer(1280, 720);
  Ink ta = inkBetween(*a, 0, int(0.55 * 360)), tb = inkBetween(*b, 0, int(0.55 * 720));
  Ink sa = inkBetween(*a, int(0.55 * 360), 360), sb = inkBetween(*b, int(0.55 * 720), 720);
  EXPECT_NEAR(tb.height(), 2 * ta.height(), 2.5);
  EXPECT_NEAR(tb.right - tb.left, 2 * (ta.right - ta.left), 3.0);
  EXPECT_NEAR(sb.right - sb.left, 2 * (sa.right - sa.left), 4.0);
  EXPECT_NEAR(tb.centreX(), 640, 4.0);
}

TEST(Placeholder, DrawsOncePerSizeAndKeepsOnlyTheLastSize) {
  Placeholder placeholder;
  auto first = placeholder.buffer(1280, 720);
  ASSERT_TRUE(first);
  EXPECT_EQ(placeholder.buffer(1280, 720), first);
  auto full = placeholder.buffer(1920, 1080);
  ASSERT_TRUE(full);
  EXPECT_NE(full, first);
  EXPECT_EQ(full->width, 1920);
  EXPECT_EQ(full->height, 1080);
  auto again = placeholder.buffer(1280, 720);
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);  // drawn anew: only one size is kept
  EXPECT_EQ(0, std::memcmp(again->data, first->data, size_t(first->stride) * 720));
}

TEST(Placeholder, GivesNoneForAnEmptySize) {
  Placeholder placeholder;
  EXPECT_FALSE(placeholder.buffer(0, 720));
}

TEST(Placeholder, MapsWeightTraitsToFontWeights) {
  const std::vector<std::pair<double, int>> cases{{0.0, 400}, {0.4, 700}, {0.3, 600}, {0.23, 500}, {-1.0, 100},
                                                  {1.0, 900}, {0.35, 650}, {-0.4, 300}};
  for (auto [trait, weight] : cases) EXPECT_EQ(fontWeightForTrait(trait), weight) << trait;
}

}  // namespace
}  // namespace tavio::camera
