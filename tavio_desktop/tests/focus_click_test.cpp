// Click to focus: a click on the shown picture mapped back through mirror, flip and crop to the
// phone's frame, and the patch sent for what the phone offers.
#include <gtest/gtest.h>

#include "rows/focus_click.h"

using tavio::app::NormRect;
using tavio::app::PicturePoint;
using tavio::app::PictureSize;

namespace {

TEST(FocusClickTest, ClickMapsThroughMirrorFlipAndCrop) {
  struct Case {
    const char* what;
    PicturePoint click;
    bool mirror, flip;
    NormRect crop;
    PicturePoint expected;
  };
  // Clicks are in picture pixels and results are fractions of the frame: 160 of 640 and 90 of 360
  // both give 0.25.
  const PictureSize size{640, 360};
  // The steps run in a fixed order: scale, clamp, mirror and flip, then crop. In the combined case
  // the click scales to 0.25, 0.25 and turns into 0.75, 0.75. The crop then gives 0.1 + 0.75 * 0.5
  // = 0.475 and 0.2 + 0.75 * 0.4 = 0.5. In the last case 900 is first limited to 1, so x is 0.25 +
  // 0.5 = 0.75 and stays inside the crop.
  const Case cases[] = {
      {"plain", {160, 90}, false, false, {}, {0.25, 0.25}},
      {"mirrored left edge", {0, 180}, true, false, {}, {1, 0.5}},
      {"flipped top edge", {320, 0}, false, true, {}, {0.5, 1}},
      {"centre of a cropped output", {320, 180}, false, false, {0.25, 0.25, 0.5, 0.5}, {0.5, 0.5}},
      {"mirrored, flipped and cropped", {160, 90}, true, true, {0.1, 0.2, 0.5, 0.4}, {0.475, 0.5}},
      {"outside the picture is clamped", {-10, 500}, false, false, {}, {0, 1}},
      {"clamped before the crop", {900, -3}, false, false, {0.25, 0.25, 0.5, 0.5}, {0.75, 0.25}},
  };
  for (const auto& c : cases) {
    const PicturePoint point = tavio::app::sensorPointForClick(c.click, size, c.mirror, c.flip, c.crop);
    EXPECT_DOUBLE_EQ(point.x, c.expected.x) << c.what;
    EXPECT_DOUBLE_EQ(point.y, c.expected.y) << c.what;
  }
}

TEST(FocusClickTest, AnEmptyPictureGivesNumbers) {
  // With no size there is nothing to divide by, so both parts count as 0 instead of becoming NaN
  // or infinite. The mirror then turns x into 1, and y stays 0.
  const PicturePoint point = tavio::app::sensorPointForClick({5, 5}, {0, 0}, true, false, {});
  EXPECT_DOUBLE_EQ(point.x, 1);
  EXPECT_DOUBLE_EQ(point.y, 0);
}

TEST(FocusClickTest, PatchFollowsWhatThePhoneOffers) {
  struct Case {
    bool focusPoint, exposurePoint;
    std::optional<nlohmann::ordered_json> expected;
  };
  const auto point = nlohmann::ordered_json::array({0.25, 0.75});
  // The focus mode travels with the focus point only, so a phone that offers just the exposure
  // point gets no focusMode. With neither there is no patch at all, rather than an empty one.
  const Case cases[] = {
      {false, false, std::nullopt},
      {true, false, nlohmann::ordered_json{{"focusPoint", point}, {"focusMode", "auto"}}},
      {false, true, nlohmann::ordered_json{{"exposurePoint", point}}},
      {true, true, nlohmann::ordered_json{{"focusPoint", point}, {"focusMode", "auto"}, {"exposurePoint", point}}},
  };
  for (const auto& c : cases) {
    lumacast::DeviceCaps caps;
    caps.focusPoint = c.focusPoint;
    caps.exposurePoint = c.exposurePoint;
    const auto patch = tavio::app::focusPatch(caps, {0.25, 0.75});
    // Stops the test on a mismatch, because the comparison below reads the expected patch without
    // checking that there is one.
    ASSERT_EQ(patch.has_value(), c.expected.has_value()) << c.focusPoint << c.exposurePoint;
    if (patch) {
      // ordered_json keeps keys in the order they were added, so comparing the texts also compares
      // that order.
      EXPECT_EQ(patch->dump(), c.expected->dump());  // key order included
    }
  }
}

}  // namespace
