// The receiver's own browser camera page, loaded by headless Chromium with two fake cameras and a
// fake microphone: over https with the receiver's certificate pinned by its key and over
// http://localhost, the way a phone's browser reaches it on Wi-Fi and on USB; and by headless
// Firefox over https. The page goes
// through the same server, session, peer, slot and pipeline as an app phone.
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <set>

#include <csignal>
#include <unistd.h>

#include "camera_reading.h"
#include "page_devtools.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using tavio::app::TavioNative;
using testsupport::await;
using testsupport::waitUntil;

namespace {

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

struct Means {
  double red = 0, green = 0, blue = 0;
};

Means meansOf(const QImage& picture) {
  const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
  Means m;
  int samples = 0;
  for (int y = 4; y < shot.height(); y += 8) {
    for (int x = 4; x < shot.width(); x += 8) {
      const QRgb pixel = shot.pixel(x, y);
      m.red += qRed(pixel);
      m.green += qGreen(pixel);
      m.blue += qBlue(pixel);
      ++samples;
    }
  }
  return {m.red / samples, m.green / samples, m.blue / samples};
}

// Chromium's fake camera: dark green with a light-green wedge.
bool greenPicture(const Means& m) { return m.green > 40 && m.green > 1.5 * m.red && m.green > 1.5 * m.blue; }

// The fake camera's clock in its top left corner, read with OCR: seconds since that camera was opened.
std::optional<double> fakeCameraClock(const QImage& picture, const QString& work) {
  QImage clock = picture.scaled(1280, 720).copy(80, 20, 400, 60).convertToFormat(QImage::Format_RGB32);
  // The light-green digits as black ink on white.
  for (int y = 0; y < clock.height(); ++y) {
    for (int x = 0; x < clock.width(); ++x) clock.setPixel(x, y, qGreen(clock.pixel(x, y)) > 180 ? 0xff000000 : 0xffffffff);
  }
  const QString path = work + QStringLiteral("/clock.png");
  clock.scaled(800, 120).save(path);
  QProcess tesseract;
  tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("7")});
  if (!tesseract.waitForFinished(20000)) return std::nullopt;
  const auto match = QRegularExpression(QStringLiteral(R"((\d+):(\d\d):(\d\d)[:.](\d{3}))"))
                         .match(QString::fromUtf8(tesseract.readAllStandardOutput()));
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt() +
         match.captured(4).toInt() / 1000.0;
}

// Headless Firefox ESR as a browser phone, in a fresh profile with a fake camera and microphone
// and the receiver's certificate accepted for `host:port` (its SHA-256 fingerprint).
class FirefoxPhone {
 public:
  FirefoxPhone(const QString& work, const QString& hostPort, const QString& fingerprint, const QString& url) {
    const QString profile = work + QStringLiteral("/firefox-profile");
    QDir().mkpath(profile);
    QFile prefs(profile + QStringLiteral("/user.js"));
    prefs.open(QIODevice::WriteOnly);
    prefs.write("user_pref(\"media.navigator.streams.fake\", true);\n"
                "user_pref(\"media.navigator.permission.disabled\", true);\n"
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n");
    prefs.close();
    QFile overrides(profile + QStringLiteral("/cert_override.txt"));
    overrides.open(QIODevice::WriteOnly);
    overrides.write(QStringLiteral("# PSM Certificate Override Settings file\n%1:\tOID.2.16.840.1.101.3.4.2.1\t%2\t\n")
                        .arg(hostPort, fingerprint)
                        .toUtf8());
    overrides.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), work);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // Its own process group, so that every one of its processes ends with it.
    process_.setChildProcessModifier([] { setsid(); });
    process_.start(QStringLiteral("firefox-esr"),
                   {QStringLiteral("-headless"), QStringLiteral("-no-remote"), QStringLiteral("-profile"), profile, url});
  }
  bool running() const { return process_.state() != QProcess::NotRunning; }
  ~FirefoxPhone() {
    if (process_.processId() > 0) ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(5000);
  }

 private:
  QProcess process_;
};

class ReceiverBrowserPageTest : public receivertest::ReceiverHarness {
 protected:
  bool ownRuntimeDirectory() const override { return false; }

  // Chromium on the page at `url`, its profile (and with it the page's stored device id) in
  // `profile`, its network log in `netLog`.
  ChromiumPhone& browser(const QString& url, const QString& profile, const QString& netLog = {},
                         const std::vector<std::string>& arguments = {}) {
    ChromiumPhoneOptions options;
    options.url = url.toStdString();
    options.arguments = {
        "--use-fake-device-for-media-stream=device-count=2,fps=30", "--user-data-dir=" + profile.toStdString(),
        "--ignore-certificate-errors-spki-list=" + controller()->phones().certificateKeyHash().toStdString()};
    if (!netLog.isEmpty()) options.arguments.push_back("--log-net-log=" + netLog.toStdString());
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    phones.push_back(std::make_unique<ChromiumPhone>(controller()->phones().port(), options));
    return *phones.back();
  }

  std::shared_ptr<tavio::app::PhoneSlot> onlySlot() const {
    return controller()->phones().slots().size() == 1 ? controller()->phones().slots().front() : nullptr;
  }

  QString httpsUrl(const QString& fragment = {}) const {
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(controller()->phones().port()).arg(fragment);
  }

  // Snapshots until `wanted` holds of their colours.
  bool snapshotsAs(bool (*wanted)(const Means&), std::chrono::milliseconds limit) {
    Means last;
    const bool seen = waitUntil(
        [&] {
          const QImage shot = snapshot();
          if (shot.isNull()) return false;
          last = meansOf(shot);
          return wanted(last);
        },
        limit);
    if (!seen) ADD_FAILURE() << "snapshot means " << last.red << " " << last.green << " " << last.blue;
    return seen;
  }

  // The received stream's size and codec, as the link statistics read them.
  bool receiving(int width, int height, const std::string& codec, std::chrono::milliseconds limit = 45s) const {
    const bool seen = waitUntil(
        [&] {
          const auto slot = onlySlot();
          if (!slot) return false;
          const auto& s = slot->stats();
          return s.width == width && s.height == height && s.codec && *s.codec == codec;
        },
        limit);
    if (!seen && onlySlot()) {
      const auto& s = onlySlot()->stats();
      ADD_FAILURE() << "receiving " << s.width.value_or(0) << "x" << s.height.value_or(0) << " "
                    << s.codec.value_or("-") << " " << s.fps.value_or(-1) << " fps " << s.bitrateKbps.value_or(-1)
                    << " kbit/s, wanted " << width << "x" << height << " " << codec << "; slots "
                    << controller()->phones().slots().size() << ", pipeline in " << nativeStats().inFps() << " fps";
    }
    return seen;
  }

  // The picture comes from a camera opened after `since` started: its clock reads less.
  bool freshCamera(const QElapsedTimer& since) {
    std::optional<double> clock;
    const bool fresh = waitUntil(
        [&] {
          const QImage shot = snapshot();
          clock = shot.isNull() ? std::nullopt : fakeCameraClock(shot, dir.path());
          return clock && *clock < since.elapsed() / 1000.0;
        },
        30s);
    if (!fresh) ADD_FAILURE() << "the camera's clock reads " << clock.value_or(-1) << " s, " << since.elapsed() << " ms after";
    return fresh;
  }

  // The settings of the page's last state message, which it builds from its tracks' own settings.
  std::optional<lumacast::CameraSettings> stated() const {
    const auto slot = onlySlot();
    if (!slot || !slot->state()) return std::nullopt;
    return slot->state()->settings;
  }
};

TEST_F(ReceiverBrowserPageTest, HttpsPageWithThePinIsACameraTheReceiverControls) {
  const QString profile = dir.filePath("profile");
  const QString netLog = dir.filePath("net-log.json");
  ChromiumPhone& page = browser(httpsUrl("#pin=" + controller()->phones().pin()), profile, netLog);
  ASSERT_TRUE(waitUntil([&] { return onlySlot() != nullptr; }, 30s));
  const auto slot = onlySlot();
  const lumacast::HelloMessage hello = slot->session().hello();
  const std::string deviceId = hello.deviceId;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                  .match(QString::fromStdString(deviceId))
                  .hasMatch())
      << deviceId;
  EXPECT_EQ(hello.name, "Browser phone");
  EXPECT_EQ(hello.transport, "wifi");
  // The capabilities the browser gives: both fake cameras, its codecs, nothing it cannot do.
  ASSERT_EQ(hello.caps.lenses.size(), 2u);
  EXPECT_NE(hello.caps.lenses[0].id, hello.caps.lenses[1].id);
  EXPECT_TRUE(hello.caps.lenses[0].label.has_value());
  const std::vector<lumacast::VideoCodec> codecs = hello.caps.codecs;
  EXPECT_NE(std::find(codecs.begin(), codecs.end(), lumacast::VideoCodec::h264), codecs.end());
  EXPECT_NE(std::find(codecs.begin(), codecs.end(), lumacast::VideoCodec::vp8), codecs.end());
  EXPECT_FALSE(hello.caps.torch);
  EXPECT_FALSE(hello.caps.zoom.has_value());

  // The picture reaches the pipeline, the snapshot and the system camera.
  ASSERT_TRUE(showing(slot));
  EXPECT_TRUE(snapshotsAs(greenPicture, 30s));
  EXPECT_TRUE(cameracolour::readFromCamera(1280, 720, cameracolour::isGreen, 60s));
  ASSERT_TRUE(receiving(1280, 720, "H264", 60s));
  ASSERT_TRUE(waitUntil([&] { return stated() && stated()->lensId; }, 10s));
  EXPECT_EQ(stated()->resolution, lumacast::VideoResolution::p720);
  EXPECT_TRUE(stated()->landscape);
  const std::string firstLens = *stated()->lensId;

  // The camera panel's changes: the page re-opens its camera at the new size and rate (its own
  // track settings say so), encodes with the new codec, and the received stream follows.
  slot->control({{"resolution", "p360"}, {"fps", 15}});
  EXPECT_TRUE(receiving(640, 360, "H264"));
  EXPECT_TRUE(waitUntil([&] { return stated() && stated()->resolution == lumacast::VideoResolution::p360 && stated()->fps == 15; }, 10s));
  EXPECT_TRUE(waitUntil([&] { return slot->stats().fps && *slot->stats().fps > 10 && *slot->stats().fps < 18; }, 20s))
      << slot->stats().fps.value_or(0);
  slot->control({{"codec", "vp8"}});
  EXPECT_TRUE(receiving(640, 360, "VP8"));
  EXPECT_TRUE(waitUntil([&] { return stated() && stated()->codec == lumacast::VideoCodec::vp8; }, 10s));
  slot->control({{"resolution", "p720"}, {"fps", 30}});
  EXPECT_TRUE(receiving(1280, 720, "VP8"));

  // The next lens is the other fake camera, the one after it the first again; each shows a
  // picture from a camera opened after the action (a fresh clock in the fake camera's corner).
  testsupport::pump(3s);
  for (const bool backToTheFirst : {false, true}) {
    QElapsedTimer since;
    since.start();
    slot->action("nextLens");
    EXPECT_TRUE(waitUntil(
        [&] { return stated() && stated()->lensId && (*stated()->lensId == firstLens) == backToTheFirst; }, 20s));
    EXPECT_TRUE(freshCamera(since));
    EXPECT_TRUE(waitUntil(
        [&] {
          return controller()->poll().stats().sourceWidth() == 1280 &&
                 controller()->poll().stats().sourceHeight() == 720;
        },
        20s));
    testsupport::pump(3s);
  }

  // Closing the page frees the slot at once, well before the keepalive would give up on it.
  page.kill();
  EXPECT_TRUE(waitUntil([&] { return controller()->phones().slots().empty(); }, 3s));

  // Every request the page made went to the receiver (the browser's own requests, and the
  // address typed in, name no initiator).
  QFile log(netLog);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QRegularExpression initiated(QStringLiteral(R"re("initiator":"([^"]*)".*"url":"([a-z]+)://([^"/]+)/([^"?]*))re"));
  const QString own = QStringLiteral("127.0.0.1:%1").arg(controller()->phones().port());
  std::set<QString> fetched;
  while (!log.atEnd()) {
    const auto match = initiated.match(QString::fromUtf8(log.readLine()));
    if (!match.hasMatch() || match.captured(1) == QLatin1String("not an origin")) continue;
    EXPECT_EQ(match.captured(1), "https://" + own);
    EXPECT_TRUE(match.captured(2) == QLatin1String("https") || match.captured(2) == QLatin1String("wss"))
        << match.captured(0).toStdString();
    EXPECT_EQ(match.captured(3), own) << match.captured(0).toStdString();
    fetched.insert(match.captured(4));
  }
  for (const char* asset : {"camera.js", "camera.css", "manifest.webmanifest"}) {
    EXPECT_TRUE(fetched.count(QString::fromLatin1(asset))) << asset;
  }

  // A reload without the PIN: the same device, trusted since its PIN was right, gets in again.
  browser(httpsUrl(), profile);
  ASSERT_TRUE(waitUntil([&] { return onlySlot() != nullptr; }, 30s));
  EXPECT_EQ(onlySlot()->deviceId(), deviceId);
  EXPECT_TRUE(showing(onlySlot()));
}

TEST_F(ReceiverBrowserPageTest, WrongPinIsRefusedTheFieldTakesTheRightOneThenTheLocalhostLinkConnects) {
  const QString wrong =
      controller()->phones().pin() == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  const QString profile = dir.filePath("wrong-pin");
  std::optional<lumacast::RejectReason> refused;
  QObject::connect(controller()->phones().server(), &lumacast::SignalingServer::onReject,
                   [&](const lumacast::HelloMessage&, lumacast::RejectReason reason) { refused = reason; });
  browser(httpsUrl("#pin=" + wrong), profile, {}, {PageDevTools::kArgument});
  ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }, 30s));
  EXPECT_EQ(*refused, lumacast::RejectReason::badPin);
  // Refused for its PIN, the page stops trying and asks for the right one.
  PageDevTools page;
  ASSERT_TRUE(page.connect(profile));
  const QString shown = QStringLiteral(
      "!document.getElementById('pin-form').hidden && document.activeElement === document.getElementById('pin')");
  EXPECT_TRUE(waitUntil([&] { return page.evaluate(shown).value_or(false).toBool(); }, 10s));
  EXPECT_EQ(page.evaluate(QStringLiteral("document.getElementById('status').textContent"))->toString(),
            QStringLiteral("Refused: wrong PIN"));
  refused.reset();
  testsupport::pump(3s);
  EXPECT_FALSE(refused.has_value());
  EXPECT_TRUE(controller()->phones().slots().empty());
  ASSERT_TRUE(page.evaluate(QStringLiteral("document.getElementById('pin').value = '%1';"
                                           "document.getElementById('pin-form').requestSubmit(); true")
                                .arg(controller()->phones().pin())));
  ASSERT_TRUE(waitUntil([&] { return onlySlot() != nullptr; }, 30s));
  EXPECT_FALSE(refused.has_value());
  EXPECT_TRUE(waitUntil([&] { return page.evaluate(QStringLiteral("document.getElementById('pin-form').hidden")).value_or(false).toBool(); }, 10s));
  EXPECT_TRUE(waitUntil([&] {
    return page.evaluate(QStringLiteral("document.getElementById('status').textContent")).value_or(QString()).toString() ==
           QStringLiteral("Connected as slot 1");
  }, 10s));
  phones.clear();
  ASSERT_TRUE(waitUntil([&] { return controller()->phones().slots().empty(); }, 10s));

  // The USB link: http://localhost is a secure context with no certificate at all.
  ChromiumPhoneOptions options;
  options.url = QStringLiteral("http://localhost:%1/#pin=%2")
                    .arg(controller()->phones().port())
                    .arg(controller()->phones().pin())
                    .toStdString();
  options.arguments = {"--user-data-dir=" + dir.filePath("usb").toStdString()};
  phones.push_back(std::make_unique<ChromiumPhone>(controller()->phones().port(), options));
  ASSERT_TRUE(waitUntil([&] { return onlySlot() != nullptr; }, 30s));
  EXPECT_EQ(onlySlot()->session().hello().transport, "usb");
  ASSERT_TRUE(showing(onlySlot()));
  EXPECT_TRUE(snapshotsAs(greenPicture, 30s));
}

// Firefox gathers ICE candidates only from the address of its default route, never from loopback:
// a veth pair (both ends stay in this namespace) gives it an ordinary interface, an address and a
// default route.
TEST_F(ReceiverBrowserPageTest, FirefoxOverHttpsWithThePinSendsItsPicture) {
  ASSERT_EQ(QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("ip link add ff0 type veth peer name ff1 && "
                                                                    "ip addr add 10.77.0.1/24 dev ff0 && "
                                                                    "ip link set ff1 up && ip link set ff0 up && "
                                                                    "ip route add default via 10.77.0.2")}),
            0);
  // Gone again after the browser (declared first, so it ends last).
  const auto removeInterface = qScopeGuard(
      [] { QProcess::execute(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("ff0")}); });
  const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(controller()->phones().port());
  auto page =
      std::make_unique<FirefoxPhone>(dir.filePath("firefox"), hostPort, controller()->phones().certificateFingerprint(),
                                     httpsUrl("#pin=" + controller()->phones().pin()));
  // Headless Firefox now and then crashes in its software compositor before the page runs: once more.
  ASSERT_TRUE(waitUntil([&] { return onlySlot() != nullptr || !page->running(); }, 30s));
  if (!onlySlot()) {
    page = std::make_unique<FirefoxPhone>(dir.filePath("firefox-again"), hostPort,
                                          controller()->phones().certificateFingerprint(),
                                          httpsUrl("#pin=" + controller()->phones().pin()));
    ASSERT_TRUE(waitUntil([&] { return onlySlot() != nullptr; }, 30s));
  }
  const auto slot = onlySlot();
  const lumacast::HelloMessage hello = slot->session().hello();
  EXPECT_EQ(hello.name, "Browser phone");
  EXPECT_EQ(hello.transport, "wifi");
  EXPECT_FALSE(hello.caps.lenses.empty());

  // Its offer bundles audio with video (audio bundle-only, port 0); the video reaches the pipeline.
  ASSERT_TRUE(showing(slot, 30s));
  EXPECT_TRUE(waitUntil(
      [&] { return controller()->poll().stats().sourceWidth() > 0 && controller()->poll().stats().sourceHeight() > 0; },
      20s));
  EXPECT_TRUE(waitUntil([&] { return !snapshot().isNull(); }, 20s));
  // The link statistics read the decoded stream's size, the same as the pipeline's source.
  EXPECT_TRUE(waitUntil(
      [&] { return slot->stats().codec && slot->stats().width == controller()->poll().stats().sourceWidth(); }, 20s))
      << slot->stats().width.value_or(0) << " " << slot->stats().codec.value_or("-") << " source "
      << controller()->poll().stats().sourceWidth() << "x" << controller()->poll().stats().sourceHeight();
}

}  // namespace
