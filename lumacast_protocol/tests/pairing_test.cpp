/*
 * Checks the random pairing PIN and the link that carries the pairing details. PairingInfo values
 * are turned into text by toString, and the tests pin its key order, its escaping and how empty
 * values are written.
 */
#include "lumacast_protocol/pairing.h"

#include <gtest/gtest.h>

#include <set>

using lumacast::PairingInfo;

TEST(PairingTest, PinIsSixDigitsAndLeadingZerosOccur) {
  // Leading digits are collected across the draws: a PIN made from a number without zero padding
  // would come out short or never start with '0'.
  std::set<char> firstDigits;
  for (int i = 0; i < 400; ++i) {
    std::string pin = lumacast::generatePin();
    ASSERT_EQ(pin.size(), 6u);
    for (char c : pin) ASSERT_TRUE(c >= '0' && c <= '9') << pin;
    firstDigits.insert(pin[0]);
  }
  // 400 draws miss a given leading digit with probability 0.9^400: every digit shows up.
  EXPECT_EQ(firstDigits.size(), 10u);
  EXPECT_TRUE(firstDigits.count('0'));
}

TEST(PairingTest, LinkLayout) {
  // The alternative addresses are joined with a comma, which is escaped as %2C, and the space in
  // the name becomes a plus sign.
  PairingInfo info{"192.168.1.20", 47800, "012345", "My Mac", "r-1", {"10.0.0.5", "172.20.10.3"}};
  EXPECT_EQ(info.toString(),
            "tavio://192.168.1.20:47800?pin=012345&name=My+Mac&id=r-1&alt=10.0.0.5%2C172.20.10.3");
  // With no alternatives the alt key disappears altogether, unlike an empty name or PIN, whose key
  // stays.
  info.alt.clear();
  EXPECT_EQ(info.toString(), "tavio://192.168.1.20:47800?pin=012345&name=My+Mac&id=r-1");
  EXPECT_EQ(info.toUri(), info.toString());
}

TEST(PairingTest, EncodingOfNamesAndEmptyValues) {
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"Çağrı'nın Mac", "name=%C3%87a%C4%9Fr%C4%B1%27n%C4%B1n+Mac"},
      {"a-b.c_d~e", "name=a-b.c_d~e"},
      {"x&y=z", "name=x%26y%3Dz"},
      {"", "&name&"},
  };
  for (const auto& c : cases) {
    // The id is not empty, so an empty name has a neighbour on each side and shows up as "&name&",
    // with no equals sign.
    PairingInfo info{"1.2.3.4", 1, "000000", c.name, "r", {}};
    EXPECT_NE(info.toString().find(c.expected), std::string::npos) << info.toString();
  }
  PairingInfo empty{"1.2.3.4", 5, "", "", "", {}};
  EXPECT_EQ(empty.toString(), "tavio://1.2.3.4:5?pin&name&id");
}
