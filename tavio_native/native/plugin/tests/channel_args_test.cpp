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

TEST(ChannelArgsTest, GetIntReadsNumbersOnly) {
  struct Case {
    Value value;
    int64_t expected;
  };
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
  EXPECT_EQ(GetString(map, "n"), "");
  EXPECT_EQ(GetString(map, "missing"), "");
  EXPECT_EQ(GetDoubles(map, "list"), (std::vector<double>{1, 2.5, -4}));
  EXPECT_TRUE(GetDoubles(map, "s").empty());
  ASSERT_NE(GetMap(map, "inner"), nullptr);
  EXPECT_EQ(*GetMap(map, "inner"), (Map{{"a", 1}}));
  EXPECT_EQ(GetMap(map, "null"), nullptr);
  EXPECT_EQ(GetMap(map, "list"), nullptr);
  EXPECT_EQ(GetBytes(map), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(GetBytes(Map{{"rgba", List{1, 2, 3}}}).empty());
  EXPECT_TRUE(GetBytes(Map{}).empty());
}

TEST(ChannelArgsTest, ParseOverlay) {
  const Bytes eight(2 * 1 * 4, 9);
  struct Case {
    const char* name;
    Map map;
    bool empty;
  };
  for (const Case& c : std::vector<Case>{
           {"complete", Map{{"rgba", eight}, {"width", 2}, {"height", 1}, {"x", 5}, {"y", 6}, {"opacity", 0.5}}, false},
           {"too few bytes", Map{{"rgba", eight}, {"width", 2}, {"height", 2}}, true},
           {"no bytes", Map{{"width", 2}, {"height", 1}}, true},
           {"bytes as a list", Map{{"rgba", List{1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}}, true},
           {"empty map", Map{}, true}}) {
    EXPECT_EQ(ParseOverlay(c.map).empty(), c.empty) << c.name;
  }
  const tavio::Overlay full =
      ParseOverlay(Map{{"rgba", eight}, {"width", 2.7}, {"height", 1}, {"x", -5}, {"y", 6}, {"opacity", 0.5}});
  EXPECT_EQ(full.rgba, eight);
  EXPECT_EQ(full.width, 2);
  EXPECT_EQ(full.height, 1);
  EXPECT_EQ(full.x, -5);
  EXPECT_EQ(full.y, 6);
  EXPECT_FLOAT_EQ(full.opacity, 0.5f);

  const tavio::Overlay defaults = ParseOverlay(Map{{"rgba", eight}, {"width", 2}, {"height", 1}, {"opacity", "x"}});
  EXPECT_EQ(defaults.x, 0);
  EXPECT_EQ(defaults.y, 0);
  EXPECT_FLOAT_EQ(defaults.opacity, 1.0f);

  const tavio::Overlay none = ParseOverlay(Map{{"rgba", eight}, {"width", 4}, {"height", 4}, {"x", 3}});
  EXPECT_EQ(none, tavio::Overlay{});
  EXPECT_FLOAT_EQ(none.opacity, 1.0f);
}
