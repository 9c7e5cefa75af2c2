// The connection panel's texts: PIN line, rename rule, address rows, USB status, saved phones without
// look-alike names, and the statistics rows with and without an active phone.
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "test_strings.h"
#include "rows/connection_text.h"

using lumacast::LinkStats;
using lumacast::LinkTransport;
using lumacast::TavioStrings;
using tavio::app::StatRow;
using tavio::app::TextRow;

namespace {

using testsupport::kEnglish;
using testsupport::kTurkish;


TEST(ConnectionTextTest, PinLineWhileRequiredElseNoPinNeeded) {
  struct Case {
    // Held by reference, so the strings object has to outlive the case table; the shared test
    // strings do.
    const TavioStrings& strings;
    QString pin;
    bool required;
    QString expected;
  };
  // The PIN is split once, after its third digit, and the rest stays together: "1234567" gives
  // "123 4567", not three groups. When no PIN is required, the digits passed in must not appear in
  // the line.
  const Case cases[] = {
      {kEnglish, "123456", true, "PIN  123 456"},    {kEnglish, "1234567", true, "PIN  123 4567"},
      {kEnglish, "123456", false, "No PIN needed"},  {kTurkish, "654321", true, "PIN kodu  654 321"},
      {kTurkish, "654321", false, "PIN gerekmiyor"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tavio::app::connectionPinLine(c.strings, c.pin, c.required), c.expected) << c.pin.toStdString();
}

TEST(ConnectionTextTest, RenameTakesTheTrimmedTextUnlessNothingIsLeft) {
  // Trimming covers tabs as well as spaces, but the space inside "Studio PC" stays. Blank and
  // empty text both give nullopt, which keeps "no new name" apart from a valid name.
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"Studio PC", "Studio PC"},
      {"  Studio PC \t", "Studio PC"},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(tavio::app::renamedReceiver(text), expected) << text.toStdString();
}

TEST(ConnectionTextTest, OneAddressRowPerAddressWithTransportAndInterface) {
  const std::vector<lumacast::LocalAddress> addresses = {
      {"192.168.1.20", "wlan0", LinkTransport::wifi},
      {"192.168.42.10", "usb0", LinkTransport::usb},
      {"172.20.10.2", "wlan1", LinkTransport::hotspot},
      {"10.0.0.5", "eth0", LinkTransport::unknown},
  };
  EXPECT_EQ(tavio::app::addressRows(kEnglish, addresses, 8765),
            (std::vector<TextRow>{{"192.168.1.20:8765", "Wi\u2011Fi \u00b7 wlan0"},
                                  {"192.168.42.10:8765", "USB \u00b7 usb0"},
                                  {"172.20.10.2:8765", "Hotspot \u00b7 wlan1"},
                                  {"10.0.0.5:8765", "Unknown \u00b7 eth0"}}));
  // The transport label is translated, while the interface name is passed through as it is.
  EXPECT_EQ(tavio::app::addressRows(kTurkish, {addresses[1]}, 1)[0].subtitle, "USB kablosu \u00b7 usb0");
  EXPECT_TRUE(tavio::app::addressRows(kEnglish, {}, 8765).empty());
}

TEST(ConnectionTextTest, UsbLineGivesTheCountOnlyWithAnAdbTool) {
  // Zero devices is still a working adb, so it gets the "ready" line; only nullopt gives the "not
  // found" one.
  const std::pair<std::optional<int>, QString> cases[] = {
      {std::nullopt, "adb not found \u2013 USB for Android needs Android platform-tools."},
      {0, "USB ready: 0 Android device(s)"},
      {2, "USB ready: 2 Android device(s)"},
  };
  for (const auto& [count, expected] : cases) EXPECT_EQ(tavio::app::usbStatusLine(kEnglish, count), expected);
  EXPECT_EQ(tavio::app::usbStatusLine(kTurkish, 3), "USB hazır: 3 Android cihaz");
  // Without a tool there is no count to show, so a digit in this line would mean that one had
  // slipped into the text.
  EXPECT_FALSE(tavio::app::usbStatusLine(kTurkish, std::nullopt).contains(QRegularExpression("[0-9]")));
}

TEST(ConnectionTextTest, SavedPhonesDropLaterIdsWithTheSameNameIgnoringCase) {
  struct Case {
    const char* what;
    std::vector<std::string> trusted;
    tavio::app::DeviceNames names;
    std::vector<std::string> expected;
  };
  // The walk goes through trusted and keeps an id when its name, ignoring case, has not been seen
  // yet. With {"b", "a"} that keeps "b", although "a" sorts first. An id without a name is
  // compared by its own text, so the id "pixel" shuts out "c", named "Pixel". The "ÇAĞLA" pair
  // needs case folding beyond ASCII, and a name whose id is not in trusted adds nothing.
  const Case cases[] = {
      {"names differing in case", {"a", "b"}, {{"a", "Pixel"}, {"b", "PIXEL"}}, {"a"}},
      {"the other id once the first is forgotten", {"b"}, {{"a", "Pixel"}, {"b", "PIXEL"}}, {"b"}},
      {"walk order, not name order", {"b", "a"}, {{"a", "Pixel"}, {"b", "pixel"}}, {"b"}},
      {"an unnamed id stands for itself", {"pixel", "c"}, {{"c", "Pixel"}}, {"pixel"}},
      {"distinct names all kept", {"a", "b", "c"}, {{"a", "Pixel"}, {"b", "iPhone"}}, {"a", "b", "c"}},
      {"case beyond ASCII", {"a", "b"}, {{"a", "ÇAĞLA"}, {"b", "çağla"}}, {"a"}},
      {"nothing trusted", {}, {{"a", "Pixel"}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tavio::app::uniqueTrusted(c.trusted, c.names), c.expected) << c.what;
}

TEST(ConnectionTextTest, SavedPhoneTitleIsTheStoredNameOrTheId) {
  const tavio::app::DeviceNames names = {{"a", "Pixel 8"}};
  EXPECT_EQ(tavio::app::trustedDisplayName("a", names), "Pixel 8");
  // An id with no stored name is shown whole, so the row never ends up without a title.
  EXPECT_EQ(tavio::app::trustedDisplayName("3f2c-11", names), "3f2c-11");
}

// The values make the rounding to one decimal visible: 29.94 becomes "29.9", 4.26 becomes "4.3 ms"
// and the integer 30 is still written "30.0".
tavio::app::PipelineStats pipeline() {
  return tavio::app::PipelineStats(toolkit::Map{
      {"inFps", 29.94}, {"outFps", 30}, {"processMs", 4.26}, {"sourceWidth", 1920}, {"sourceHeight", 1080}});
}

// The rows expected for pipeline() in English. The tests below reuse them as the tail of longer
// lists, so a change to the values above has to be made here too.
const std::vector<StatRow> kPipelineRows = {
    {"Input FPS", "29.9"}, {"Output FPS", "30.0"}, {"Processing", "4.3 ms"}, {"Resolution", "1920 \u00d7 1080"}};

TEST(ConnectionTextTest, StatisticsWithoutAnActivePhoneHoldOnlyThePipelineRows) {
  EXPECT_EQ(tavio::app::statisticsRows(kEnglish, std::nullopt, pipeline()), kPipelineRows);
  // A pipeline that has not answered yet reads zeros.
  EXPECT_EQ(tavio::app::statisticsRows(kEnglish, std::nullopt, {}),
            (std::vector<StatRow>{
                {"Input FPS", "0.0"}, {"Output FPS", "0.0"}, {"Processing", "0.0 ms"}, {"Resolution", "0 \u00d7 0"}}));
}

TEST(ConnectionTextTest, StatisticsOfTheActivePhoneComeFirst) {
  // Latency is rounded to whole milliseconds, 41.6 to "42 ms", and the bitrate is turned from kbps
  // into Mbps with one decimal: 2540 / 1000 = 2.54, shown as "2.5 Mbps".
  LinkStats known;
  known.transport = LinkTransport::usb;
  known.latencyMs = 41.6;
  known.bitrateKbps = 2540;
  known.codec = "VP8";
  std::vector<StatRow> expected = {{"Link", "USB"}, {"Latency", "42 ms"}, {"Bitrate", "2.5 Mbps"}, {"Codec", "VP8"}};
  expected.insert(expected.end(), kPipelineRows.begin(), kPipelineRows.end());
  EXPECT_EQ(tavio::app::statisticsRows(kEnglish, known, pipeline()), expected);

  // A default LinkStats is still an active phone, so its four rows appear, unlike with nullopt.
  // Latency and codec show a dash while they are not known, but the bitrate reads as zero.
  expected = {{"Link", "Unknown"}, {"Latency", "\u2013 ms"}, {"Bitrate", "0.0 Mbps"}, {"Codec", "\u2013"}};
  expected.insert(expected.end(), kPipelineRows.begin(), kPipelineRows.end());
  EXPECT_EQ(tavio::app::statisticsRows(kEnglish, LinkStats{}, pipeline()), expected);

  const auto turkish = tavio::app::statisticsRows(kTurkish, known, pipeline());
  // Guards the index 7 below: four link rows and four pipeline rows, with the resolution last.
  ASSERT_EQ(turkish.size(), 8u);
  EXPECT_EQ(turkish[0], (StatRow{"Bağlantı türü", "USB kablosu"}));
  EXPECT_EQ(turkish[7].label, "Çözünürlük");
}

TEST(ConnectionTextTest, CertificateLineShortensTheFingerprintToEightBytes) {
  // Thirty-two bytes in hex pairs. The short form keeps the first eight, that is 8 * 2 digits and
  // 7 colons, 23 characters, and puts an ellipsis in place of the rest.
  const QString fingerprint = QStringLiteral(
      "AB:CD:EF:01:23:45:67:89:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:10:20:30:40:50:60:70:80");
  // Named locals, because the cases below keep references to them; temporaries would be gone
  // before the loop runs.
  const lumacast::TavioStrings english(QStringLiteral("en"));
  const lumacast::TavioStrings turkish(QStringLiteral("tr"));
  struct Case {
    const lumacast::TavioStrings& strings;
    // With full set, the whole fingerprint is shown and no ellipsis is added.
    bool full;
    QString expected;
  } cases[] = {
      {english, false,
       "Your browser will warn about the receiver\u2019s own certificate once. Its fingerprint: "
       "AB:CD:EF:01:23:45:67:89\u2026"},
      {english, true, "Your browser will warn about the receiver\u2019s own certificate once. Its fingerprint: " + fingerprint},
      {turkish, false,
       "Tarayıcın, alıcının kendi sertifikası için bir kez uyarı verecek. Parmak izi: AB:CD:EF:01:23:45:67:89\u2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavio::app::browserCertificateLine(c.strings, fingerprint, c.full), c.expected) << c.full;
  }
  // Nothing to shorten before there is a certificate.
  EXPECT_TRUE(tavio::app::browserCertificateLine(english, {}, false).endsWith("Its fingerprint: "));
}

}  // namespace
