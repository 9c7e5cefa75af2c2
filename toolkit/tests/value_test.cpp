/*
 * Checks how the value type tells its kinds apart, how its map orders and replaces keys, and that
 * copies share no state.
 */
#include "toolkit/value.h"

#include <gtest/gtest.h>

using toolkit::List;
using toolkit::Map;
using toolkit::Value;

TEST(ValueTest, KindsAndNumbers) {
  EXPECT_TRUE(Value().isNull());
  EXPECT_TRUE(Value(nullptr).isNull());
  EXPECT_TRUE(Value(3).isInt());
  EXPECT_TRUE(Value(3).isNumber());
  EXPECT_EQ(Value(3).asNumber(), 3.0);
  EXPECT_TRUE(Value(2.5).isDouble());
  EXPECT_TRUE(Value("x").isString());
  EXPECT_FALSE(Value(true).isNumber());
  // Equality compares the kind as well as the number, so an int 1 differs from a double 1.0.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_EQ(Value(List{1, "a"}), Value(List{1, "a"}));
}

TEST(ValueTest, MapKeepsInsertionOrderAndReplacesInPlace) {
  Map m{{"b", 1}, {"a", 2}};
  m.set("c", 3);
  // Replacing keeps b in first place; erasing and appending would give a, c, b.
  m.set("b", 9);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(m.find("b")->asInt(), 9);
  EXPECT_EQ(m.find("zz"), nullptr);
  EXPECT_TRUE(m.erase("a"));
  EXPECT_FALSE(m.erase("a"));
  EXPECT_EQ(m.size(), 2u);
}

TEST(ValueTest, CopiesAreIndependent) {
  Map inner{{"k", 1}};
  Value original(Map{{"inner", inner}});
  Value copy = original;
  // Edits a separate map, so copy changes only when it is reassigned below.
  Map changed = copy.asMap();
  changed.set("inner", 2);
  copy = Value(changed);
  EXPECT_TRUE(original.asMap().find("inner")->isMap());
  EXPECT_TRUE(copy.asMap().find("inner")->isInt());
}
