/*
 * Checks the bitrate chosen for each stream profile at several resolutions and frame rates,
 * including the limits of 400 and 40000 kbps.
 */
#include "lumacast_protocol/quality.h"

#include <gtest/gtest.h>

using namespace lumacast;

TEST(QualityTest, BitrateByProfileResolutionAndRate) {
  using R = VideoResolution;
  // The unclamped rows fit 0.07, 0.1 and 0.16 bits per pixel, rounded to the nearest kbps: 1280 x
  // 720 x 30 is 27,648,000 pixels a second, giving 1935, 2765 and 4424.
  struct Case {
    R resolution;
    int fps;
    int lowLatency, balanced, quality;
  } cases[] = {
      {R::p720, 30, 1935, 2765, 4424},
      {R::p1080, 30, 4355, 6221, 9953},
      {R::p2160, 60, 34836, 40000, 40000},
      {R::p360, 15, 400, 400, 553},
      {R::p2160, 30, 17418, 24883, 39813},  // quality lands just under the ceiling
      {R::p1080, 0, 400, 400, 400},         // nothing to send still gets the floor
      {R::p720, -30, 400, 400, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name(c.resolution)) + " at " + std::to_string(c.fps));
    EXPECT_EQ(bitrateKbps(StreamProfile::lowLatency, c.resolution, c.fps), c.lowLatency);
    EXPECT_EQ(bitrateKbps(StreamProfile::balanced, c.resolution, c.fps), c.balanced);
    EXPECT_EQ(bitrateKbps(StreamProfile::quality, c.resolution, c.fps), c.quality);
  }
}
