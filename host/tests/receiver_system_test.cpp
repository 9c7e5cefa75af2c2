// The receiver as the tavio executable assembles it (the native plug-in loaded from its library,
// the GStreamer engine, the app with fresh settings) with headless Chromium phones, all inside a
// private network namespace. What the pipeline sees is read through the native channel.
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "chromium_phone.h"
#include "event_loop.h"
#include "fake_adb.h"
#include "native_plugin.h"
#include "tavio_app.h"
#include "test_phone.h"
#include "toolkit/qt_plugin_registrar.h"

using namespace std::chrono_literals;
using tavio::app::PhoneSlot;
using tavio::app::PipelineStats;
using tavio::app::ReceiverController;
using tavio::app::TavioApp;
using tavio::app::TavioNative;
using testsupport::await;
using testsupport::waitUntil;

namespace {

// One plug-in for the whole run, as in the app; it ends while Qt still runs.
class NativePlugin : public ::testing::Environment {
 public:
  void SetUp() override {
    registrar_ = std::make_unique<toolkit::QtPluginRegistrar>(toolkit::QtMessenger::instance(),
                                                              toolkit::QtTextureRegistry::instance());
    ASSERT_TRUE(tavio::host::registerNativePlugin(*registrar_, QStringLiteral(TAVIO_NATIVE_PLUGIN_PATH)));
  }
  void TearDown() override { registrar_.reset(); }

 private:
  std::unique_ptr<toolkit::QtPluginRegistrar> registrar_;
};

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new NativePlugin);

class ReceiverSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    // No adb server and no mDNS from a test.
    sdk.install("platform-tools/adb", "adb");
    sdk.setDevices("List of devices attached\n");
    env = std::make_unique<fakeadb::Environment>(std::map<QString, std::optional<QString>>{
        {"ANDROID_HOME", sdk.root()},
        {"PATH", sdk.root() + "/platform-tools:" + qEnvironmentVariable("PATH")},
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus")},
    });
    app = std::make_unique<TavioApp>();
    await(app->run());
    ASSERT_NE(controller()->server(), nullptr);
  }

  void TearDown() override {
    phones.clear();
    await(app->quit());
    app.reset();
  }

  ReceiverController* controller() const { return app->controller(); }

  ChromiumPhone& phone(const std::string& device, int width = 1280, int height = 720) {
    ChromiumPhoneOptions options;
    options.deviceId = device;
    options.name = "Phone " + device;
    options.pin = controller()->pin().toStdString();
    options.width = width;
    options.height = height;
    phones.push_back(std::make_unique<ChromiumPhone>(controller()->port(), options));
    return *phones.back();
  }

  std::shared_ptr<PhoneSlot> slotOf(const std::string& device) const {
    for (const auto& slot : controller()->slots()) {
      if (slot->deviceId() == device) return slot;
    }
    return nullptr;
  }

  static PipelineStats nativeStats() { return await(TavioNative::instance().stats()); }

  static std::int64_t pipelineSource() {
    const auto* value = nativeStats().map().find("activeSource");
    return value != nullptr && value->isInt() ? value->asInt() : -2;
  }

  // The pipeline shows this slot's phone: its texture is the active source and frames arrive.
  bool showing(const std::shared_ptr<PhoneSlot>& slot, std::chrono::milliseconds limit = 60s) const {
    return waitUntil(
        [&] {
          if (!slot || !slot->textureId()) return false;
          const PipelineStats stats = nativeStats();
          const auto* source = stats.map().find("activeSource");
          return source != nullptr && source->isInt() && source->asInt() == *slot->textureId() &&
                 stats.inFps() > 0 && controller()->activeTextureId() == slot->textureId();
        },
        limit);
  }

  QTemporaryDir dir;
  fakeadb::Sdk sdk;
  std::unique_ptr<fakeadb::Environment> env;
  std::unique_ptr<TavioApp> app;
  std::vector<std::unique_ptr<ChromiumPhone>> phones;
};

TEST_F(ReceiverSystemTest, PhonePictureReachesThePipelineAndSnapshots) {
  phone("green");
  ASSERT_TRUE(waitUntil([&] { return controller()->active() != nullptr; }, 30s));
  const auto slot = controller()->active();
  EXPECT_EQ(slot->deviceId(), "green");
  ASSERT_TRUE(showing(slot));

  // The poll's statistics follow the source up to the camera's full size once the link ramps up.
  EXPECT_TRUE(waitUntil(
      [&] {
        const PipelineStats& stats = controller()->stats();
        return stats.inFps() > 0 && stats.sourceWidth() == 1280 && stats.sourceHeight() == 720;
      },
      90s))
      << controller()->stats().sourceWidth() << "x" << controller()->stats().sourceHeight();
  EXPECT_TRUE(controller()->stats().frameTap());
  EXPECT_TRUE(controller()->previewTextureId().has_value());

  // The fake camera's picture is dark green with a light-green wedge: green leads everywhere it
  // is not black, and the output has the configured size.
  const QString path = dir.filePath("shot.png");
  await(TavioNative::instance().snapshot(path));
  QImage shot(path);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(1280, 720));
  shot = shot.convertToFormat(QImage::Format_RGB32);
  double red = 0, green = 0, blue = 0;
  for (int y = 0; y < shot.height(); y += 8) {
    for (int x = 0; x < shot.width(); x += 8) {
      const QRgb pixel = shot.pixel(x, y);
      red += qRed(pixel);
      green += qGreen(pixel);
      blue += qBlue(pixel);
    }
  }
  EXPECT_GT(green, 1.5 * red);
  EXPECT_GT(green, 1.5 * blue);
  EXPECT_GT(green / ((shot.width() / 8) * (shot.height() / 8)), 40.0);
}

TEST_F(ReceiverSystemTest, FourPhonesFifthRefusedAndTheLowestSlotTakesOver) {
  // Small pictures, so that four decoders and four browsers fit on two cores.
  for (const char* device : {"p1", "p2", "p3", "p4"}) {
    phone(device, 320, 180);
    // One after the other, so slots follow the order of arrival.
    ASSERT_TRUE(waitUntil([&] { return slotOf(device) != nullptr; }, 30s)) << device;
  }
  ASSERT_EQ(controller()->slots().size(), 4u);
  EXPECT_EQ(controller()->active(), slotOf("p1"));
  for (const auto& slot : controller()->slots()) {
    EXPECT_TRUE(waitUntil([&] { return slot->tapped(); }, 60s)) << slot->deviceId();
  }
  // Other phones' taps do not take the output away from the active phone.
  ASSERT_TRUE(showing(slotOf("p1")));
  testsupport::pump(2s);
  EXPECT_EQ(pipelineSource(), *slotOf("p1")->textureId());

  testsupport::TestPhone fifth;
  ASSERT_TRUE(fifth.open(controller()->port()));
  const auto refusal = fifth.hello("p5", controller()->pin().toStdString(), "Phone p5");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ((*refusal)["t"], "reject");
  EXPECT_EQ((*refusal)["reason"], "busy");

  // The active phone goes away: the lowest remaining slot becomes active and its picture is shown.
  const int lowestRemaining = std::min({slotOf("p2")->slot(), slotOf("p3")->slot(), slotOf("p4")->slot()});
  phones.front()->kill();
  ASSERT_TRUE(waitUntil([&] { return controller()->slots().size() == 3; }, 30s));
  ASSERT_TRUE(controller()->active());
  EXPECT_EQ(controller()->active()->slot(), lowestRemaining);
  EXPECT_TRUE(showing(controller()->active()));
}

TEST_F(ReceiverSystemTest, ReconnectingPhoneReplacesItsSlotAndStaysActive) {
  phone("a", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("a") != nullptr; }, 30s));
  phone("b", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("b") != nullptr; }, 30s));
  const auto old = slotOf("a");
  ASSERT_EQ(controller()->active(), old);
  ASSERT_TRUE(showing(old));

  // The same phone comes again (a new page with the same device id) while its old slot exists.
  phone("a", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("a") != nullptr && slotOf("a") != old; }, 30s));
  EXPECT_EQ(controller()->slots().size(), 2u);
  EXPECT_EQ(controller()->active(), slotOf("a"));
  EXPECT_TRUE(showing(slotOf("a")));
}

}  // namespace
