// The connection panel's rows: which rows stand for which state (PIN required or not, adb found or
// not, saved phones, an active phone) and what the rows act on.
#include <gtest/gtest.h>

#include "test_strings.h"
#include "rows/connection_panel.h"
#include "panel_rows_support.h"

using lumacast::LinkTransport;
using tavio::app::ConnectionPanelInput;
using tavio::app::PanelRow;
using tavio::app::PanelSection;
using tavio::app::RowKind;
using tavio::app::findRow;
using testsupport::rowTitles;
using testsupport::sectionTitles;

namespace {

using testsupport::kEnglish;


// Sets only the name, two addresses and the port. The tests lean on the defaults for the rest: PIN
// required, nobody saved and no active link, so a changed default shows up here first.
ConnectionPanelInput baseInput() {
  ConnectionPanelInput input;
  input.receiverName = QStringLiteral("Studio");
  input.addresses = {{"192.168.1.20", "wlan0", LinkTransport::wifi}, {"172.20.10.3", "wlan1", LinkTransport::hotspot}};
  input.port = 47900;
  return input;
}

TEST(ConnectionPanelTest, ConnectionSectionInOrderWithPinRequired) {
  const auto sections = connectionPanelSections(kEnglish, baseInput());
  // With nobody in trusted there is no "Saved phones" section, which leaves USB at index 1 and
  // Statistics at index 2.
  EXPECT_EQ(sectionTitles(sections), QStringList({"Connection", "USB", "Statistics"}));
  EXPECT_EQ(rowTitles(sections[0]), QStringList({"Computer name", "192.168.1.20:47900", "172.20.10.3:47900", "Refresh",
                                                 "Require PIN", "New PIN", "Hotspot"}));
  const PanelRow& name = sections[0].rows[0];
  EXPECT_EQ(name.subtitle, "Studio");
  EXPECT_EQ(name.id, tavio::app::kRenameRow);
  // Address rows say where, over what and through which interface, and do nothing.
  EXPECT_EQ(sections[0].rows[2].subtitle, "Hotspot \u00b7 wlan1");
  EXPECT_TRUE(sections[0].rows[2].id.isEmpty());
  const PanelRow* requirePin = findRow(sections, tavio::app::kRequirePinRow);
  // Stops the test on a null result, since the lines below dereference the pointer.
  ASSERT_TRUE(requirePin);
  EXPECT_EQ(requirePin->kind, RowKind::Switch);
  EXPECT_TRUE(requirePin->value.toBool());
  // The subtitle explains what switching off would mean, even while the switch is on.
  EXPECT_EQ(requirePin->subtitle, "Off: any phone on this network can connect without a PIN.");
}

TEST(ConnectionPanelTest, WithoutPinTheNewPinRowIsGone) {
  ConnectionPanelInput input = baseInput();
  input.requirePin = false;
  const auto sections = connectionPanelSections(kEnglish, input);
  // A null result means that no row carries the id. The switch itself has to stay, now off, or the
  // PIN could not be turned on again from the panel.
  EXPECT_FALSE(findRow(sections, tavio::app::kNewPinRow));
  EXPECT_FALSE(findRow(sections, tavio::app::kRequirePinRow)->value.toBool());
}

TEST(ConnectionPanelTest, UsbRowTellsAdbMissingOrTheDeviceCount) {
  struct Case {
    // nullopt stands for a missing adb tool, while 0 means the tool is there but sees no device;
    // the two give different lines and icons.
    std::optional<int> devices;
    QString line;
    QString icon;
  };
  for (const Case& c : {Case{std::nullopt, "adb not found \u2013 USB for Android needs Android platform-tools.", "usb-off"},
                        Case{0, "USB ready: 0 Android device(s)", "usb"},
                        Case{2, "USB ready: 2 Android device(s)", "usb"}}) {
    ConnectionPanelInput input = baseInput();
    input.usbDevices = c.devices;
    const auto sections = connectionPanelSections(kEnglish, input);
    ASSERT_EQ(sections[1].rows.size(), 3u);
    EXPECT_EQ(sections[1].rows[0].title, c.line);
    EXPECT_EQ(sections[1].rows[0].icon, c.icon);
    EXPECT_EQ(sections[1].rows[1].kind, RowKind::Text);
  }
}

TEST(ConnectionPanelTest, SavedPhonesOnePerNameEachWithForget) {
  ConnectionPanelInput input = baseInput();
  // The first two ids have names that differ only in case, so they share one row. The third has no
  // stored name and is listed under its id.
  input.trusted = {"id-1", "id-2", "id-3"};
  input.deviceNames = {{"id-1", "Pixel"}, {"id-2", "PIXEL"}};
  const auto sections = connectionPanelSections(kEnglish, input);
  // The extra section goes in before Statistics, moving that from index 2 to 3; this is why the
  // statistics test below uses back() instead of a fixed index.
  ASSERT_EQ(sectionTitles(sections), QStringList({"Connection", "USB", "Saved phones", "Statistics"}));
  EXPECT_EQ(rowTitles(sections[2]), QStringList({"Pixel", "id-3"}));
  const PanelRow& first = sections[2].rows[0];
  // The row id carries the phone's id after "forget:". For two ids under one name it is the id
  // that comes first in trusted.
  EXPECT_EQ(first.id, "forget:id-1");
  EXPECT_EQ(first.buttonText, "Forget");
}

TEST(ConnectionPanelTest, StatisticsOfTheActivePhoneBeforeThePipelineRows) {
  ConnectionPanelInput input = baseInput();
  EXPECT_EQ(connectionPanelSections(kEnglish, input).back().rows.size(), 4u);
  lumacast::LinkStats link;
  link.transport = LinkTransport::usb;
  link.latencyMs = 12.4;
  input.activeLink = link;
  const auto sections = connectionPanelSections(kEnglish, input);
  const PanelSection& stats = sections.back();
  // Four link rows join the four pipeline rows, so "Input FPS", the first pipeline row, moves from
  // index 0 to 4. The latency of 12.4 is rounded to "12 ms".
  ASSERT_EQ(stats.rows.size(), 8u);
  EXPECT_EQ(stats.rows[0].kind, RowKind::Value);
  EXPECT_EQ(stats.rows[0].valueText, "USB");
  EXPECT_EQ(stats.rows[1].valueText, "12 ms");
  EXPECT_EQ(stats.rows[4].title, "Input FPS");
}

}  // namespace
