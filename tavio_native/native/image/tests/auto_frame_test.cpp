#include <gtest/gtest.h>

#include <cmath>

#include "test_image.h"

namespace tavio {
namespace {

constexpr float kPadding = 0.35f;

// A 100 x 100 person mask with the person over columns [x0, x1) and rows [y0, y1).
Gray Person(int x0, int y0, int x1, int y1) {
  Gray mask;
  mask.Resize(100, 100);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) mask.pixels[y * 100 + x] = 255;
  return mask;
}

void ExpectNear(const NormRect& a, const NormRect& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
  EXPECT_NEAR(a.h, b.h, tolerance);
}

// After n frames towards a fixed target the rectangle has gone 1 - 0.94^n of the way.
NormRect Toward(const NormRect& from, const NormRect& to, int n) {
  const float left = std::pow(0.94f, static_cast<float>(n));
  return {to.x + (from.x - to.x) * left, to.y + (from.y - to.y) * left, to.w + (from.w - to.w) * left,
          to.h + (from.h - to.h) * left};
}

TEST(AutoFrameTest, StandingPersonAtTheOutputsAspect) {
  // The person's box is (0.4, 0.3, 0.2, 0.6). Padded: 1.7 * 0.2 = 0.34 widens to the floor 0.35;
  // 1.35 * 0.6 = 0.81. A 16:9 frame into a 16:9 output: k = 1, so the crop is 0.81 x 0.81,
  // centred on x = 0.5 (left 0.095) with head room 0.12 * 0.81 above y = 0.3, pushed up to
  // 1 - 0.81 = 0.19.
  const Gray person = Person(40, 30, 60, 90);
  const NormRect target{0.095f, 0.19f, 0.81f, 0.81f};
  NormRect rect;
  UpdateAutoFrame(person, kPadding, 1280, 720, 1280, 720, rect);
  ExpectNear(rect, Toward(NormRect{}, target, 1), 1e-5f);
  for (int n = 2; n <= 120; ++n) UpdateAutoFrame(person, kPadding, 1280, 720, 1280, 720, rect);
  ExpectNear(rect, Toward(NormRect{}, target, 120), 1e-4f);
  EXPECT_NEAR(rect.w, target.w, 0.001f);  // all but 0.94^120 of the way there
}

TEST(AutoFrameTest, WidePersonSetsTheWidth) {
  // Box (0.1, 0.5, 0.6, 0.2): 1.7 * 0.6 = 1.02 wide over 0.35 high, wider than k = 1 allows:
  // width 1.02 and height 1.02, both capped at 1, so the crop is the whole frame.
  const Gray person = Person(10, 50, 70, 70);
  NormRect rect{0.2f, 0.2f, 0.5f, 0.5f};
  UpdateAutoFrame(person, kPadding, 1280, 720, 1280, 720, rect);
  ExpectNear(rect, Toward(NormRect{0.2f, 0.2f, 0.5f, 0.5f}, NormRect{0, 0, 1, 1}, 1), 1e-5f);
}

TEST(AutoFrameTest, PortraitFrameIntoLandscapeOutput) {
  // A 720 x 1280 frame into 1280 x 720: k = (1280 * 1280 / 720) / 720, about 3.16. The face-sized
  // box (0.45, 0.2, 0.1, 0.1) pads to 0.35 x 0.35, so the crop is 1 (capped) wide and 0.35 high,
  // at x 0 and y = 0.2 - 0.12 * 0.35.
  const Gray person = Person(45, 20, 55, 30);
  const float k = (1280.0f * 1280 / 720) / 720;
  NormRect rect;
  UpdateAutoFrame(person, kPadding, 1280, 720, 720, 1280, rect);
  const NormRect target{0, 0.2f - 0.12f * 0.35f, std::min(k * 0.35f, 1.0f), 0.35f};
  ExpectNear(rect, Toward(NormRect{}, target, 1), 1e-5f);
}

TEST(AutoFrameTest, SequenceOfBoxesAndFramesWithoutAPerson) {
  // The person walks right for 30 frames, then leaves: the rectangle follows, then stays.
  NormRect rect;
  NormRect expected;
  for (int n = 0; n < 30; ++n) {
    const int x0 = 10 + n;
    UpdateAutoFrame(Person(x0, 30, x0 + 20, 90), kPadding, 1280, 720, 1280, 720, rect);
    const float left = std::clamp((x0 + 10) / 100.0f - 0.405f, 0.0f, 0.19f);
    expected = Toward(expected, NormRect{left, 0.19f, 0.81f, 0.81f}, 1);
    ExpectNear(rect, expected, 1e-5f);
  }
  EXPECT_GT(rect.x, 0.02f);
  const NormRect held = rect;
  for (int n = 0; n < 5; ++n) UpdateAutoFrame(Person(0, 0, 0, 0), kPadding, 1280, 720, 1280, 720, rect);
  EXPECT_EQ(rect, held);
}

}  // namespace
}  // namespace tavio
