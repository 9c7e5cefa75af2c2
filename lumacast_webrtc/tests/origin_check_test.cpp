/*
 * Checks that originIsThisComputer accepts an Origin value only when its host is loopback or one
 * of the given names and addresses, first with a fixed ComputerNames value and then with what
 * thisComputer() reports for the machine running the tests.
 */
#include "lumacast_webrtc/origin_check.h"

#include <gtest/gtest.h>

namespace {

using lumacast::originIsThisComputer;

TEST(OriginCheckTest, OnlyPagesOfThisComputer) {
  const lumacast::ComputerNames names{"Desk-Mac", {"192.168.1.20", "10.0.0.5", "fe80::1"}};
  struct Case {
    const char* origin;
    bool accepted;
  } cases[] = {
      {"https://192.168.1.20:47800", true},
      {"https://10.0.0.5:47800", true},
      {"http://localhost:47800", true},
      {"http://LOCALHOST", true},
      {"http://127.0.0.1:9000", true},
      {"http://127.5.6.7", true},
      {"http://[::1]:9000", true},
      {"http://[fe80::1]:9000", true},
      {"https://desk-mac:47800", true},
      {"https://desk-mac.:47800", true},
      {"chrome-extension://localhost", true},  // any scheme on this computer
      {"https://evil.example", false},
      {"http://evil.example:47800", false},
      {"http://localhost.evil.example", false},
      {"http://desk-mac.evil.example", false},
      {"http://192.168.1.21:47800", false},
      {"http://user@localhost", false},
      {"http://localhost/path", false},
      {"null", false},
      {"file://", false},
      {"", false},
      {"localhost", false},
      {"http://", false},
      {"http://[::1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(originIsThisComputer(c.origin, names), c.accepted) << c.origin;
}

TEST(OriginCheckTest, AnEmptyHostNameMatchesNothing) {
  // Both the origin's host and the computer's name are empty here; a bare string comparison would
  // call them equal, yet the answer must be no.
  EXPECT_FALSE(originIsThisComputer("http://", {"", {}}));
  EXPECT_FALSE(originIsThisComputer("http://host", {"", {}}));
}

TEST(OriginCheckTest, ThisComputerHasItsLoopbackAndHostName) {
  const auto names = lumacast::thisComputer();
  EXPECT_FALSE(names.hostName.empty());
  EXPECT_TRUE(originIsThisComputer("http://" + names.hostName + ":1", names));
  bool loopback = false;
  for (const auto& address : names.addresses) loopback = loopback || address == "127.0.0.1";
  EXPECT_TRUE(loopback);
}

}  // namespace
