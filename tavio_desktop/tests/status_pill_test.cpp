// The status pill's items: which show when, in order, with their icons, colours and tooltips, and
// the pill read as one text.
#include <gtest/gtest.h>

#include "test_strings.h"
#include "rows/status_pill.h"

using lumacast::LinkTransport;
using tavio::app::PillItem;
using tavio::app::PillState;
using tavio::app::TextTone;

namespace {

using testsupport::kEnglish;


// Fills the source of each item. Charging is left at its default, so 12 percent lands in the
// one-quarter icon's range and in the red; 100 ms at 30 frames per second gives 83 ms.
PillState everythingKnown() {
  PillState state;
  state.name = QStringLiteral("Pixel");
  state.stats.transport = LinkTransport::usb;
  state.stats.latencyMs = 100;
  state.stats.fps = 30;
  state.stats.bitrateKbps = 4200;
  state.stats.width = 1280;
  state.stats.height = 720;
  state.recording = true;
  state.batteryPercent = 12;
  return state;
}

TEST(StatusPillTest, EveryItemInOrderWhileRecordingWithEverythingKnown) {
  // Members left out of an initializer take their defaults, so the comparison also proves that the
  // flags are unset where no value is written.
  const std::vector<PillItem> expected = {
      {"record", "REC", TextTone::danger, {}, true},
      {"bolt", "Pixel", TextTone::normal, {}, true, true},
      {{}, "83 ms", TextTone::good, "Latency"},
      {{}, "4.2 Mb/s", TextTone::normal, "Bitrate"},
      {{}, "1280\u00d7720 \u00b7 30", TextTone::secondary, {}},
      {"battery-one-quarter", "12%", TextTone::danger, "Battery"},
  };
  EXPECT_EQ(tavio::app::pillItems(kEnglish, everythingKnown()), expected);
}

TEST(StatusPillTest, ReadAsOneTextWithEachItemsTooltip) {
  // A tooltip goes before its item's text with a space, items are joined by a comma and a space,
  // and one without a tooltip gives its text alone, so Latency 83 ms follows a bare Pixel. Icons
  // add nothing, and no items give an empty text.
  EXPECT_EQ(tavio::app::pillText(tavio::app::pillItems(kEnglish, everythingKnown())),
            "REC, Pixel, Latency 83 ms, Bitrate 4.2 Mb/s, 1280\u00d7720 \u00b7 30, Battery 12%");
  EXPECT_EQ(tavio::app::pillText(tavio::app::pillItems(lumacast::TavioStrings(QStringLiteral("tr")), everythingKnown())),
            "REC, Pixel, Gecikme 83 ms, Bit hızı 4.2 Mb/s, 1280\u00d7720 \u00b7 30, Pil 12%");
  EXPECT_EQ(tavio::app::pillText({}), "");
}

TEST(StatusPillTest, OnlyTheLinkAndAnUnknownLatencyWhileNothingIsKnown) {
  // Bitrate, frame size, battery and recording drop out when unknown or off, but latency stays as
  // a dash. The transport is not set here and still gives the Wi-Fi icon.
  PillState state;
  state.name = QStringLiteral("Pixel");
  const std::vector<PillItem> expected = {
      {"wifi", "Pixel", TextTone::normal, {}, true, true},
      {{}, "\u2014 ms", TextTone::secondary, "Latency"},
  };
  EXPECT_EQ(tavio::app::pillItems(kEnglish, state), expected);
}

TEST(StatusPillTest, IconsFollowTheTransportAndTheBattery) {
  const std::pair<LinkTransport, QString> transports[] = {
      {LinkTransport::usb, "bolt"}, {LinkTransport::hotspot, "hotspot"},
      {LinkTransport::wifi, "wifi"}, {LinkTransport::unknown, "wifi"}};
  for (const auto& [transport, icon] : transports) {
    PillState state;
    state.stats.transport = transport;
    // Without a recording the link is the first item, so front() reaches its icon.
    EXPECT_EQ(tavio::app::pillItems(kEnglish, state).front().icon, icon) << icon.toStdString();
  }
  struct Battery {
    int percent;
    bool charging;
    QString icon;
  };
  const Battery batteries[] = {{90, false, "battery-full"}, {50, false, "battery-three-quarters"},
                               {11, false, "battery-one-quarter"}, {5, false, "battery-empty"},
                               {5, true, "battery-charging"}};
  for (const auto& b : batteries) {
    PillState state;
    state.batteryPercent = b.percent;
    state.charging = b.charging;
    // The battery is the last item once a level is set, so back() finds it.
    EXPECT_EQ(tavio::app::pillItems(kEnglish, state).back().icon, b.icon) << b.percent << " " << b.charging;
  }
}

TEST(StatusPillTest, TooltipsFollowTheLanguage) {
  const auto turkish = tavio::app::pillItems(lumacast::TavioStrings(QStringLiteral("tr")), everythingKnown());
  QStringList tooltips;
  // An item without a tooltip still adds an empty entry, which keeps the positions fixed.
  for (const PillItem& item : turkish) tooltips << item.tooltip;
  EXPECT_EQ(tooltips, (QStringList{"", "", "Gecikme", "Bit h\u0131z\u0131", "", "Pil"}));
}

}  // namespace
