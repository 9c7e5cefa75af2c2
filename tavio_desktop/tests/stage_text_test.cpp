// The stage's texts and choices: status pill items, battery icon and colour, recording time,
// waiting card lines, transport labels and icons, and when optional controls show.
#include <gtest/gtest.h>

#include <optional>

#include "test_strings.h"
#include "rows/stage_text.h"

using lumacast::LinkStats;
using lumacast::LinkTransport;
using lumacast::TavioStrings;
using tavio::app::BatteryIcon;
using tavio::app::TextTone;
using tavio::app::ToneText;

namespace {

using testsupport::kEnglish;
using testsupport::kTurkish;


// Sets just the two fields the latency cases vary. An empty optional means unknown, and the rest
// of LinkStats keeps its defaults.
LinkStats link(std::optional<double> latencyMs, std::optional<double> fps) {
  LinkStats stats;
  stats.latencyMs = latencyMs;
  stats.fps = fps;
  return stats;
}

TEST(StageTextTest, LatencyIsHalfTheRoundTripPlusOneFrameColouredByThreshold) {
  struct Case {
    std::optional<double> roundTripMs;
    std::optional<double> fps;
    ToneText expected;
  };
  // A known rate adds one frame of 1000 / fps: 100 / 2 + 33.3 gives 83 and 158 / 2 + 40 gives 119.
  // An unknown rate adds a flat 33, so 174 / 2 + 33 lands exactly on 120. Good ends below 120,
  // warning runs from 120 to below 250, and danger starts at 250. Without a round trip the text is
  // a dash in the secondary tone, whatever the rate.
  const Case cases[] = {
      {100, 30, {"83 ms", TextTone::good}},
      {100, std::nullopt, {"83 ms", TextTone::good}},  // 50 + 33
      {100, 0, {"83 ms", TextTone::good}},             // a rate of 0 counts as unknown
      {172, std::nullopt, {"119 ms", TextTone::good}},
      {174, std::nullopt, {"120 ms", TextTone::warning}},
      {158, 25, {"119 ms", TextTone::good}},
      {160, 25, {"120 ms", TextTone::warning}},
      {432, std::nullopt, {"249 ms", TextTone::warning}},
      {434, std::nullopt, {"250 ms", TextTone::danger}},
      {1000, 60, {"517 ms", TextTone::danger}},
      {0, 60, {"17 ms", TextTone::good}},
      // 119.5 is shown as 120 but is below the line, so green; 119.4 shows 119.
      {173, std::nullopt, {"120 ms", TextTone::good}},
      {172.8, std::nullopt, {"119 ms", TextTone::good}},
      {std::nullopt, 30, {"\u2014 ms", TextTone::secondary}},
      {std::nullopt, std::nullopt, {"\u2014 ms", TextTone::secondary}},
  };
  for (const auto& c : cases) {
    const ToneText shown = tavio::app::latencyText(link(c.roundTripMs, c.fps));
    EXPECT_EQ(shown.text, c.expected.text) << c.roundTripMs.value_or(-1) << " ms at " << c.fps.value_or(-1);
    EXPECT_EQ(shown.tone, c.expected.tone) << c.roundTripMs.value_or(-1) << " ms at " << c.fps.value_or(-1);
  }
}

// The colour is judged on the estimate itself, not on the rounded number: just below a line it
// keeps the lower colour even where the text already reads the line's number.
TEST(StageTextTest, LatencyColourIsJudgedBeforeRounding) {
  struct Case {
    double roundTripMs;
    std::optional<double> fps;
    ToneText expected;
  };
  // The fractions move the estimate across a line while the text stays the same, so a colour
  // chosen from the rounded number would fail at 119.6 and 249.6. Writing the rate as 1000 / 39.6
  // makes one frame last 39.6 ms.
  const Case cases[] = {
      // At an unknown frame rate: round trip / 2 + 33.
      {173.2, std::nullopt, {"120 ms", TextTone::good}},     // 119.6
      {173.98, std::nullopt, {"120 ms", TextTone::good}},    // 119.99
      {174, std::nullopt, {"120 ms", TextTone::warning}},    // 120
      {174.4, std::nullopt, {"120 ms", TextTone::warning}},  // 120.2
      {433.2, std::nullopt, {"250 ms", TextTone::warning}},  // 249.6
      {434, std::nullopt, {"250 ms", TextTone::danger}},     // 250
      {434.4, std::nullopt, {"250 ms", TextTone::danger}},   // 250.2
      // 80 + 39.6 at 25.25 frames per second, 80 + 40 at 25.
      {160, 1000 / 39.6, {"120 ms", TextTone::good}},
      {160, 25, {"120 ms", TextTone::warning}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavio::app::latencyText(link(c.roundTripMs, c.fps)), c.expected)
        << c.roundTripMs << " ms at " << c.fps.value_or(-1);
  }
}

TEST(StageTextTest, BitrateInMegabitsWithOneDecimalOnlyWhenKnown) {
  // Kilobits are divided by 1000 and rounded to one decimal: 1260 is 1.26 and shows 1.3. A rate of
  // 0 is a known value and still gives a text; the empty optional gives none.
  const std::pair<std::optional<double>, std::optional<QString>> cases[] = {
      {4200, "4.2 Mb/s"}, {12345, "12.3 Mb/s"}, {1260, "1.3 Mb/s"},
      {0, "0.0 Mb/s"},    {40000, "40.0 Mb/s"}, {std::nullopt, std::nullopt},
  };
  for (const auto& [kbps, expected] : cases) {
    LinkStats stats;
    stats.bitrateKbps = kbps;
    EXPECT_EQ(tavio::app::bitrateText(stats), expected) << kbps.value_or(-1);
  }
}

TEST(StageTextTest, FrameSizeWithTheRoundedRateOnlyWhenBothSidesAreKnown) {
  struct Case {
    std::optional<int> width, height;
    std::optional<double> fps;
    std::optional<QString> expected;
  };
  // The rate is rounded, so 29.6 reads 30. A rate of 0 is printed here, although the latency
  // estimate treats 0 as unknown. An unknown rate drops just the dot and the number, while one
  // missing side drops the whole text even when the rate is known.
  const Case cases[] = {
      {1280, 720, 30, "1280\u00d7720 \u00b7 30"}, {1920, 1080, 29.6, "1920\u00d71080 \u00b7 30"},
      {640, 360, 0, "640\u00d7360 \u00b7 0"},     {1280, 720, std::nullopt, "1280\u00d7720"},
      {std::nullopt, 720, 30, std::nullopt},      {1280, std::nullopt, 30, std::nullopt},
  };
  for (const auto& c : cases) {
    LinkStats stats;
    stats.width = c.width;
    stats.height = c.height;
    stats.fps = c.fps;
    EXPECT_EQ(tavio::app::frameSizeText(stats), c.expected) << c.width.value_or(-1) << "x" << c.height.value_or(-1);
  }
}

TEST(StageTextTest, BatteryIconByLevelAndCharging) {
  struct Case {
    int level;
    bool charging;
    BatteryIcon expected;
  };
  // Levels sit on both sides of each boundary: full starts at 76, three quarters at 36, one
  // quarter at 11, and 10 or less is empty. Charging overrides the level, so 5 and 100 give the
  // same icon.
  const Case cases[] = {
      {100, false, BatteryIcon::full},         {76, false, BatteryIcon::full},
      {75, false, BatteryIcon::threeQuarters}, {36, false, BatteryIcon::threeQuarters},
      {35, false, BatteryIcon::oneQuarter},    {11, false, BatteryIcon::oneQuarter},
      {10, false, BatteryIcon::empty},         {0, false, BatteryIcon::empty},
      {5, true, BatteryIcon::charging},        {100, true, BatteryIcon::charging},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavio::app::batteryIcon(c.level, c.charging), c.expected) << c.level << " charging " << c.charging;
  }
}

TEST(StageTextTest, BatteryTurnsRedAtFifteenPercentUnlessCharging) {
  struct Case {
    int level;
    bool charging;
    ToneText expected;
  };
  // 15 itself is already red and 16 is not. Charging keeps the normal tone even at 0. This line
  // falls inside the one-quarter icon's range of 11 to 35, so icon and colour change at different
  // levels.
  const Case cases[] = {
      {15, false, {"15%", TextTone::danger}}, {15, true, {"15%", TextTone::normal}},
      {16, false, {"16%", TextTone::normal}}, {10, false, {"10%", TextTone::danger}},
      {0, true, {"0%", TextTone::normal}},    {100, false, {"100%", TextTone::normal}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavio::app::batteryText(c.level, c.charging), c.expected) << c.level << " charging " << c.charging;
  }
}

TEST(StageTextTest, RecordingTimeKeepsCountingMinutesPastAnHour) {
  // Seconds are rounded to a whole number before the split, which is why 59.5 becomes 60 and
  // carries over to 01:00. Minutes are not folded into hours and may take three digits: 3725 is 62
  // * 60 + 5, and 6000 gives 100:00.
  const std::pair<double, QString> cases[] = {
      {0, "00:00"},    {59.4, "00:59"}, {59.5, "01:00"}, {61, "01:01"},    {3599, "59:59"},
      {3600, "60:00"}, {3665, "61:05"}, {3725, "62:05"}, {6000, "100:00"},
  };
  for (const auto& [seconds, expected] : cases) EXPECT_EQ(tavio::app::recordingTime(seconds), expected) << seconds;
}

TEST(StageTextTest, TransportLabelIsTheTableTextOfTheTransportsName) {
  // The Wi-Fi text holds a non-breaking hyphen, U+2011, so a plain hyphen in the string table
  // would fail the comparison.
  const std::pair<LinkTransport, QString> english[] = {
      {LinkTransport::wifi, "Wi\u2011Fi"},
      {LinkTransport::usb, "USB"},
      {LinkTransport::hotspot, "Hotspot"},
      {LinkTransport::unknown, "Unknown"},
  };
  for (const auto& [transport, expected] : english)
    EXPECT_EQ(tavio::app::transportLabel(kEnglish, transport), expected);
  EXPECT_EQ(tavio::app::transportLabel(kTurkish, LinkTransport::usb), "USB kablosu");
  EXPECT_EQ(tavio::app::transportLabel(kTurkish, LinkTransport::unknown), "Bilinmiyor");
}

TEST(StageTextTest, TransportIconIsWifiUnlessUsbOrHotspot) {
  using tavio::app::TransportIcon;
  // Unknown borrows the Wi-Fi icon although its label reads Unknown, so the icon alone doesn't
  // tell the two apart.
  const std::pair<LinkTransport, TransportIcon> cases[] = {
      {LinkTransport::usb, TransportIcon::usb},
      {LinkTransport::hotspot, TransportIcon::hotspot},
      {LinkTransport::wifi, TransportIcon::wifi},
      {LinkTransport::unknown, TransportIcon::wifi},
  };
  for (const auto& [transport, expected] : cases) EXPECT_EQ(tavio::app::transportIcon(transport), expected);
}

TEST(StageTextTest, PinLineShowsThreeCharactersASpaceAndTheRestWhileRequired) {
  // There is one split, after the third character: 12345678 becomes 123 45678, not three groups.
  // With nothing left after it no space is added, so 123 stays as it is and an empty PIN gives an
  // empty line.
  const std::pair<QString, QString> cases[] = {
      {"123456", "123 456"}, {"12345678", "123 45678"}, {"1234", "123 4"}, {"123", "123"}, {"", ""},
  };
  for (const auto& [pin, expected] : cases) EXPECT_EQ(tavio::app::waitingPinLine(kEnglish, pin, true), expected);
  EXPECT_EQ(tavio::app::waitingPinLine(kEnglish, "123456", false), "No PIN needed");
  EXPECT_EQ(tavio::app::waitingPinLine(kTurkish, "123456", false), "PIN gerekmiyor");
}

TEST(StageTextTest, WaitingCardListsTheFirstThreeAddresses) {
  // Four entries, one more than the card takes, so the last must be missing from the full list; it
  // is passed alone afterwards to cover the unknown label.
  const std::vector<lumacast::LocalAddress> addresses = {
      {"192.168.1.20", "wlan0", LinkTransport::wifi},
      {"192.168.42.10", "usb0", LinkTransport::usb},
      {"172.20.10.2", "wlan1", LinkTransport::hotspot},
      {"10.0.0.5", "eth0", LinkTransport::unknown},
  };
  EXPECT_EQ(tavio::app::waitingAddressLines(kEnglish, addresses, 8765),
            (QStringList{"192.168.1.20:8765  \u00b7  Wi\u2011Fi", "192.168.42.10:8765  \u00b7  USB",
                         "172.20.10.2:8765  \u00b7  Hotspot"}));
  EXPECT_EQ(tavio::app::waitingAddressLines(kEnglish, {addresses[3]}, 1), (QStringList{"10.0.0.5:1  \u00b7  Unknown"}));
  EXPECT_TRUE(tavio::app::waitingAddressLines(kEnglish, {}, 8765).isEmpty());
}

TEST(StageTextTest, SwitchCameraShowsUnlessExactlyOneLens) {
  // No lenses at all counts like several: the control stays visible.
  for (std::size_t lenses : {0, 1, 2, 3}) {
    lumacast::DeviceCaps caps;
    for (std::size_t i = 0; i < lenses; ++i) {
      lumacast::LensInfo lens;
      lens.id = std::to_string(i);
      caps.lenses.push_back(lens);
    }
    EXPECT_EQ(tavio::app::showsSwitchCamera(caps), lenses != 1) << lenses;
  }
}

TEST(StageTextTest, FrameTapWarningOnlyForAnArrivedStreamWithoutTapOrFrames) {
  struct Case {
    bool arrived, frameTap;
    double inFps;
    bool expected;
  };
  // The first row meets all the conditions: arrived, no tap, no frames. Each other row changes one
  // of them, and even 0.5 frames per second is enough to silence the warning.
  const Case cases[] = {
      {true, false, 0, true},    {false, false, 0, false}, {true, true, 0, false},
      {true, false, 0.5, false}, {true, false, 30, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavio::app::showsFrameTapWarning(c.arrived, c.frameTap, c.inFps), c.expected)
        << c.arrived << c.frameTap << c.inFps;
  }
}

}  // namespace
