/*
 * Drives PinThrottle with a hand-moved clock, so its failure window and block time are checked
 * without waiting.
 */
#include "lumacast_webrtc/pin_throttle.h"

#include <gtest/gtest.h>

using lumacast::PinThrottle;
using namespace std::chrono_literals;

TEST(PinThrottleTest, BlocksAfterFiveFailuresWithinTheWindowForAMinute) {
  PinThrottle::Clock::time_point now{};
  PinThrottle throttle({}, [&] { return now; });
  for (int i = 0; i < 4; ++i) {
    throttle.recordFailure("10.0.0.2");
    now += 5s;
  }
  EXPECT_FALSE(throttle.blocked("10.0.0.2"));
  // Failures at 0, 5, 10, 15 and 20 s share a window; the block from 20 s holds at 79 s and is
  // over at 81 s.
  throttle.recordFailure("10.0.0.2");
  EXPECT_TRUE(throttle.blocked("10.0.0.2"));
  EXPECT_FALSE(throttle.blocked("10.0.0.3"));
  now += 59s;
  EXPECT_TRUE(throttle.blocked("10.0.0.2"));
  now += 2s;
  EXPECT_FALSE(throttle.blocked("10.0.0.2"));
  // The count starts afresh after a block.
  throttle.recordFailure("10.0.0.2");
  EXPECT_FALSE(throttle.blocked("10.0.0.2"));
}

TEST(PinThrottleTest, FailuresOlderThanTheWindowDoNotCount) {
  PinThrottle::Clock::time_point now{};
  PinThrottle throttle({}, [&] { return now; });
  // At 16 s apart, the fifth failure comes 64 s after the first.
  for (int i = 0; i < 10; ++i) {
    throttle.recordFailure("10.0.0.2");
    now += 16s;  // never five within one minute
  }
  EXPECT_FALSE(throttle.blocked("10.0.0.2"));
}
