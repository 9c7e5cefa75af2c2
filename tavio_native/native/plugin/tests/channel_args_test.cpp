/*
 * Pins how loosely typed values from a channel call become the typed arguments native code uses.
 * Single values are read by key, with the caller's fallback or an empty result standing in for
 * what is absent or of the wrong type. Overlays, bitmaps and recording options build on such reads
 * and add limits of their own. Most tests walk a table of input and expected result, so a new edge
 * case is usually one more row.
 */
#include "channel_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavio::GetBool;
using tavio::GetBytes;
using tavio::GetDoubles;
using tavio::GetInt;
using tavio::GetMap;
using tavio::GetString;
using tavio::ParseOverlay;
using toolkit::Bytes;
using toolkit::List;
using toolkit::Map;
using toolkit::Value;

// Doubles are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A bool or a numeric string is not
// converted: both give the fallback, as NaN does.
TEST(ChannelArgsTest, GetIntReadsNumbersOnly) {
  struct Case {
    Value value;
    int64_t expected;
  };
  // 1e30 lies far past the 64-bit limit of about 9.2e18, and casting such a double directly is
  // undefined in C++, so the read must stop at the limit instead.
  const int64_t big = std::numeric_limits<int64_t>::max();
  for (const Case& c : std::vector<Case>{{Value(7), 7},
                                         {Value(std::int64_t{-3}), -3},
                                         {Value(2.9), 2},
                                         {Value(-2.9), -2},
                                         {Value(1e30), big},
                                         {Value(-1e30), std::numeric_limits<int64_t>::min()},
                                         {Value(std::nan("")), 42},
                                         {Value(true), 42},
                                         {Value("5"), 42},
                                         {Value(nullptr), 42},
                                         {Value(List{1}), 42}}) {
    // No readable row expects 42, so getting 42 can only mean that the fallback was used.
    EXPECT_EQ(GetInt(Map{{"k", c.value}}, "k", 42), c.expected);
  }
  EXPECT_EQ(GetInt(Map{}, "k", 42), 42);
}

TEST(ChannelArgsTest, GetBoolTakesBooleansAndNumbers) {
  struct Case {
    Value value;
    bool fallback;
    bool expected;
  };
  // In the rows that must be read, the fallback is the opposite of the expected result, so merely
  // returning it would fail. 0.5 counts as true, which rules out cutting it to an integer before
  // comparing with zero. Text is not parsed: "false" with a fallback of true stays true.
  for (const Case& c : std::vector<Case>{{Value(true), false, true},
                                         {Value(false), true, false},
                                         {Value(0), true, false},
                                         {Value(3), false, true},
                                         {Value(0.0), true, false},
                                         {Value(0.5), false, true},
                                         {Value("true"), false, false},
                                         {Value("false"), true, true},
                                         {Value(nullptr), true, true},
                                         {Value(Map{}), false, false}}) {
    EXPECT_EQ(GetBool(Map{{"k", c.value}}, "k", c.fallback), c.expected);
  }
  EXPECT_TRUE(GetBool(Map{}, "k", true));
}

TEST(ChannelArgsTest, GetStringDoublesMapBytes) {
  const Map map{{"s", "héllo"},
                {"n", 5},
                {"list", List{1, "x", 2.5, nullptr, true, std::int64_t{-4}}},
                {"inner", Map{{"a", 1}}},
                {"rgba", Bytes{1, 2, 3}},
                {"null", nullptr}};
  EXPECT_EQ(GetString(map, "s"), "héllo");
  // A wrong type and a missing key both give an empty string, so a caller can't tell them apart
  // from the result.
  EXPECT_EQ(GetString(map, "n"), "");
  EXPECT_EQ(GetString(map, "missing"), "");
  // Entries that are not numbers are dropped, not replaced by zero: six entries become three, and
  // later ones move up. Code that relies on positions must check the resulting length.
  EXPECT_EQ(GetDoubles(map, "list"), (std::vector<double>{1, 2.5, -4}));
  EXPECT_TRUE(GetDoubles(map, "s").empty());
  // Has to be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(GetMap(map, "inner"), nullptr);
  EXPECT_EQ(*GetMap(map, "inner"), (Map{{"a", 1}}));
  EXPECT_EQ(GetMap(map, "null"), nullptr);
  EXPECT_EQ(GetMap(map, "list"), nullptr);
  EXPECT_EQ(GetBytes(map), (std::vector<uint8_t>{1, 2, 3}));
  // The same values as a plain list are refused; only a byte buffer counts as pixels.
  EXPECT_TRUE(GetBytes(Map{{"rgba", List{1, 2, 3}}}).empty());
  EXPECT_TRUE(GetBytes(Map{}).empty());
}

TEST(ChannelArgsTest, ParseOverlay) {
  // Exactly the pixels of a 2 by 1 image at four bytes each; the rows below vary the declared size
  // around it.
  const Bytes eight(2 * 1 * 4, 9);
  const int64_t int32_max = std::numeric_limits<int32_t>::max();
  const int side = tavio::kMaxBitmapSide;
  struct Case {
    const char* name;
    Map map;
    bool empty;
  };
  // Several rows would pass a careless size check. With -1 by -1 the product is 4, matching the
  // four bytes supplied. A width of 2^32 + 2 becomes 2 when narrowed to 32 bits, which would fit
  // the eight bytes. Two sides of INT32_MAX times four overflow a signed 64-bit product. So each
  // side has to be checked before it is narrowed or multiplied.
  for (const Case& c : std::vector<Case>{
           {"complete", Map{{"rgba", eight}, {"width", 2}, {"height", 1}, {"x", 5}, {"y", 6}, {"opacity", 0.5}}, false},
           {"too few bytes", Map{{"rgba", eight}, {"width", 2}, {"height", 2}}, true},
           {"too many bytes", Map{{"rgba", eight}, {"width", 1}, {"height", 1}}, true},
           {"negative size", Map{{"rgba", Bytes(4, 1)}, {"width", -1}, {"height", -1}}, true},
           {"zero width", Map{{"rgba", eight}, {"width", 0}, {"height", 1}}, true},
           {"product past 64 bits", Map{{"rgba", eight}, {"width", int32_max}, {"height", int32_max}}, true},
           {"width past 32 bits", Map{{"rgba", eight}, {"width", (int64_t{1} << 32) + 2}, {"height", 1}}, true},
           {"side at the bound", Map{{"rgba", Bytes(side * 4, 1)}, {"width", side}, {"height", 1}}, false},
           {"side past the bound", Map{{"rgba", Bytes((side + 1) * 4, 1)}, {"width", side + 1}, {"height", 1}}, true},
           {"NaN size", Map{{"rgba", eight}, {"width", std::nan("")}, {"height", 1}}, true},
           {"no bytes", Map{{"width", 2}, {"height", 1}}, true},
           {"bytes as a list", Map{{"rgba", List{1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}}, true},
           {"empty map", Map{}, true}}) {
    EXPECT_EQ(ParseOverlay(c.map).empty(), c.empty) << c.name;
    // Bitmaps follow the same acceptance rule as overlays, so one table covers both parsers.
    EXPECT_EQ(tavio::ParseBitmap(c.map).rgba.empty(), c.empty) << c.name;
  }
  // The width 2.7 is cut to 2 before it is compared with the byte count, so eight bytes still
  // match 2 by 1.
  const tavio::Overlay full =
      ParseOverlay(Map{{"rgba", eight}, {"width", 2.7}, {"height", 1}, {"x", -5}, {"y", 6}, {"opacity", 0.5}});
  EXPECT_EQ(full.rgba, eight);
  EXPECT_EQ(full.width, 2);
  EXPECT_EQ(full.height, 1);
  EXPECT_EQ(full.x, -5);
  EXPECT_EQ(full.y, 6);
  EXPECT_FLOAT_EQ(full.opacity, 0.5f);

  // A 4 by 4 image needs 64 bytes and only eight are given. The rejection resets the whole
  // overlay, so the valid x of 3 is lost too.
  const tavio::Overlay none = ParseOverlay(Map{{"rgba", eight}, {"width", 4}, {"height", 4}, {"x", 3}});
  EXPECT_EQ(none, tavio::Overlay{});
  EXPECT_FLOAT_EQ(none.opacity, 1.0f);
}

TEST(ChannelArgsTest, OverlayPositionAndOpacityAreBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const int32_t far = tavio::kMaxOverlayOffset;
  struct Case {
    Value position;  // for both x and y
    Value opacity;
    int32_t expected_position;
    float expected_opacity;
  };
  // Infinities and oversized numbers stop at the nearest bound, while NaN and text give the
  // defaults, 0 for position and 1 for opacity. The INT64_MAX row also catches narrowing before
  // clamping, since its low 32 bits read as -1.
  for (const Case& c : std::vector<Case>{{Value(7), Value(0.25), 7, 0.25f},
                                         {Value(std::numeric_limits<int32_t>::min()), Value(-inf), -far, 0.0f},
                                         {Value(std::numeric_limits<int64_t>::max()), Value(7), far, 1.0f},
                                         {Value(1e300), Value(std::nan("")), far, 1.0f},
                                         {Value(-inf), Value(-0.5), -far, 0.0f},
                                         {Value(std::nan("")), Value("half"), 0, 1.0f}}) {
    // One pixel with its four bytes makes the overlay valid; otherwise it would be reset and the
    // positions never seen.
    const tavio::Overlay overlay = ParseOverlay(
        Map{{"rgba", Bytes(4, 1)}, {"width", 1}, {"height", 1}, {"x", c.position}, {"y", c.position},
            {"opacity", c.opacity}});
    EXPECT_EQ(overlay.x, c.expected_position);
    EXPECT_EQ(overlay.y, c.expected_position);
    EXPECT_EQ(overlay.opacity, c.expected_opacity);
  }
}

TEST(ChannelArgsTest, NumberInRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Value value;
    bool taken;
    double expected;
  };
  // Out-of-range numbers are still taken, but clamped: 3 becomes 2. A false return is kept for NaN
  // and for values that are not numbers, bools included.
  for (const Case& c : std::vector<Case>{{Value(0.5), true, 0.5},
                                         {Value(3), true, 2},
                                         {Value(-inf), true, -2},
                                         {Value(inf), true, 2},
                                         {Value(std::numeric_limits<int64_t>::min()), true, -2},
                                         {Value(std::nan("")), false, 0},
                                         {Value(true), false, 0},
                                         {Value(nullptr), false, 0}}) {
    // Reset for each row, so a refused value must leave 0 here and not the previous row's result.
    double out = 0;
    EXPECT_EQ(tavio::NumberInRange(c.value, -2, 2, &out), c.taken);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(ChannelArgsTest, RecordOptionsAreBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Map map;
    int32_t bitrate, fps, timelapse;
  };
  // The rows show bitrate held to 1 to 1000000, fps to 0 to 120 and timelapse to 1 to 3600. NaN
  // selects the default and not the lower bound, so bitrate becomes 8000, not 1.
  for (const Case& c : std::vector<Case>{
           {Map{}, 8000, 0, 1},
           {Map{{"bitrateKbps", 2500}, {"fps", 24}, {"timelapse", 10}}, 2500, 24, 10},
           {Map{{"bitrateKbps", -inf}, {"fps", -5}, {"timelapse", 0}}, 1, 0, 1},
           {Map{{"bitrateKbps", std::numeric_limits<int64_t>::max()}, {"fps", 1e300}, {"timelapse", inf}}, 1000000,
            120, 3600},
           {Map{{"bitrateKbps", std::nan("")}, {"fps", std::nan("")}, {"timelapse", std::nan("")}}, 8000, 0, 1}}) {
    const tavio::RecordOptions options = tavio::ParseRecordOptions(c.map);
    EXPECT_EQ(options.bitrate_kbps, c.bitrate);
    EXPECT_EQ(options.fps, c.fps);
    EXPECT_EQ(options.timelapse, c.timelapse);
    // No row sets a size, so these are the defaults, whatever the other options hold.
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
  }
  const tavio::RecordOptions named = tavio::ParseRecordOptions(
      Map{{"path", "/tmp/a.mp4"}, {"audio", false}, {"audioDevice", "BlackHole"}});
  EXPECT_EQ(named.path, "/tmp/a.mp4");
  EXPECT_FALSE(named.audio);
  EXPECT_EQ(named.audio_device, "BlackHole");
}
