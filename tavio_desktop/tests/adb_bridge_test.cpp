#include "adb_bridge.h"

#include <QRegularExpression>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "event_loop.h"
#include "fake_adb.h"

using namespace std::chrono_literals;
using fakeadb::Environment;
using fakeadb::Sdk;
using tavio::app::AdbBridge;
using testsupport::await;
using testsupport::pump;
using testsupport::waitUntil;

namespace {

const QString kHeader = QStringLiteral("List of devices attached\n");

QString reverseCall(const QString& label, const QString& serial, int port) {
  return QStringLiteral("%1[-s][%2][reverse][tcp:%3][tcp:%3]").arg(label, serial).arg(port);
}

TEST(AdbBridgeListing, KeepsOnlyOnlineDevicesAfterTheHeader) {
  struct Case {
    QString listing;
    QStringList online;
  };
  const std::vector<Case> cases = {
      {kHeader + "R5CT12345\tdevice\nemulator-5554\tunauthorized\n\n", {"R5CT12345"}},
      {kHeader + "\n  ABC123   device   \n0123\toffline\n\nXYZ\tdevice\n", {"ABC123", "XYZ"}},
      {kHeader + "R5CT12345\tdevice\r\nemulator-5554\tdevice\r\n", {"R5CT12345", "emulator-5554"}},
      {kHeader, {}},
      {"", {}},
      // The first line is the header whatever it says.
      {"HEAD\tdevice\nNEXT\tdevice\n", {"NEXT"}},
      {kHeader + "0123\tno permissions; see [http://developer.android.com/tools/device.html]\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AdbBridge::onlineDevices(c.listing), c.online) << c.listing.toStdString();
}

class AdbBridgeTest : public ::testing::Test {
 protected:
  // Every place adb is looked for, under the fake's root, with the environment pointing there.
  void SetUp() override {
    env = std::make_unique<Environment>(std::map<QString, std::optional<QString>>{
        {"ANDROID_HOME", sdk.root() + "/android-home"},
        {"ANDROID_SDK_ROOT", sdk.root() + "/sdk-root"},
        {"HOME", sdk.root() + "/user"},
        {"PATH", sdk.root() + "/bin"},
    });
  }

  std::unique_ptr<AdbBridge> bridge(int port = 47801) {
    return std::make_unique<AdbBridge>(port, AdbBridge::Options{50ms, sdk.root() + "/app", 10s});
  }

  Sdk sdk;
  std::unique_ptr<Environment> env;
};

TEST_F(AdbBridgeTest, FindsAdbInOrderOfPrecedence) {
  struct Place {
    QString path;
    QString label;
    QString found;  // what findAdb answers while this is the first one left
  };
  const std::vector<Place> places = {
      {"app/platform-tools/adb", "app", sdk.root() + "/app/platform-tools/adb"},
      {"android-home/platform-tools/adb", "home", sdk.root() + "/android-home/platform-tools/adb"},
      {"sdk-root/platform-tools/adb", "root", sdk.root() + "/sdk-root/platform-tools/adb"},
      {"user/Library/Android/sdk/platform-tools/adb", "mac", sdk.root() + "/user/Library/Android/sdk/platform-tools/adb"},
      {"user/Android/Sdk/platform-tools/adb", "studio", sdk.root() + "/user/Android/Sdk/platform-tools/adb"},
      {"bin/adb", "path", "adb"},
  };
  for (const Place& p : places) sdk.install(p.path, p.label);
  for (const Place& p : places) {
    EXPECT_EQ(await(AdbBridge::findAdb(sdk.root() + "/app")), std::optional<QString>(p.found)) << p.label.toStdString();
    QFile::remove(sdk.root() + "/" + p.path);
  }
  EXPECT_EQ(await(AdbBridge::findAdb(sdk.root() + "/app")), std::nullopt);
  // Only the search-path adb is run to find it, and only with "version".
  EXPECT_EQ(sdk.calls(), QStringList{"path[version]"});

  sdk.install("bin/adb", "broken", false);
  EXPECT_EQ(await(AdbBridge::findAdb(sdk.root() + "/app")), std::nullopt);
}

TEST_F(AdbBridgeTest, UnsetVariablesAddNoPlace) {
  const QString app = sdk.root() + "/app";
  QProcessEnvironment none;
  EXPECT_EQ(AdbBridge::candidates(app, none), QStringList{app + "/platform-tools/adb"});
  QProcessEnvironment some;
  some.insert("ANDROID_SDK_ROOT", "/opt/sdk");
  some.insert("HOME", "/home/u");
  EXPECT_EQ(AdbBridge::candidates(app, some),
            (QStringList{app + "/platform-tools/adb", "/opt/sdk/platform-tools/adb",
                         "/home/u/Library/Android/sdk/platform-tools/adb", "/home/u/Android/Sdk/platform-tools/adb"}));
}

TEST_F(AdbBridgeTest, AndroidHomeWinsOverTheSearchPath) {
  sdk.install("android-home/platform-tools/adb", "sdk");
  sdk.install("bin/adb", "path");
  sdk.setDevices(kHeader + "R5CT12345\tdevice\n");
  auto b = bridge();
  await(b->start());
  EXPECT_EQ(b->adbPath(), sdk.root() + "/android-home/platform-tools/adb");
  EXPECT_EQ(b->devices(), QStringList{"R5CT12345"});
  const QStringList calls = sdk.calls();
  EXPECT_TRUE(calls.contains("sdk[devices]"));
  EXPECT_TRUE(calls.filter(QRegularExpression("^path")).isEmpty()) << calls.join(' ').toStdString();
}

TEST_F(AdbBridgeTest, ForwardsOnlyOnlineDevicesOnceWithExactArguments) {
  sdk.install("android-home/platform-tools/adb", "sdk");
  sdk.setDevices(kHeader + "R5CT12345\tdevice\nemulator-5554\tunauthorized\n\n0123\toffline\nABC123 device   \n\n");
  auto b = bridge(47812);
  await(b->start());
  // The first poll is part of start.
  EXPECT_EQ(b->devices(), (QStringList{"R5CT12345", "ABC123"}));
  ASSERT_TRUE(waitUntil([&] { return sdk.count("sdk[devices]") >= 4; }));
  // The signalling port, then the media port next to it, for each device.
  const QStringList reverses = sdk.calls().filter("[reverse]");
  EXPECT_EQ(reverses, (QStringList{reverseCall("sdk", "R5CT12345", 47812), reverseCall("sdk", "R5CT12345", 47813),
                                   reverseCall("sdk", "ABC123", 47812), reverseCall("sdk", "ABC123", 47813)}));
  EXPECT_TRUE(b->polling());
}

// Which reverse fails: every one, or only that of the signalling port (47801) or the media port
// (47802). A device counts as forwarded only once both have succeeded.
class AdbBridgeRetryTest : public AdbBridgeTest, public ::testing::WithParamInterface<std::optional<int>> {};

TEST_P(AdbBridgeRetryTest, AFailedReverseIsRetriedAtEveryPoll) {
  const std::optional<int> failing = GetParam();
  const int retried = failing.value_or(47801);
  sdk.install("android-home/platform-tools/adb", "sdk");
  sdk.setDevices(kHeader + "R5CT12345\tdevice\n");
  sdk.failReverse("R5CT12345", true, failing);
  auto b = bridge();
  int changes = 0;
  QObject::connect(b.get(), &AdbBridge::changed, [&] { ++changes; });
  await(b->start());
  ASSERT_TRUE(waitUntil([&] { return sdk.count("sdk[devices]") >= 4; }));
  EXPECT_TRUE(b->devices().isEmpty());
  EXPECT_EQ(changes, 0);
  // A poll may sit between its listing and its reverse.
  const auto polls = sdk.count("sdk[devices]");
  const auto tries = sdk.count(reverseCall("sdk", "R5CT12345", retried));
  EXPECT_GE(tries, polls - 1);
  EXPECT_LE(tries, polls);

  sdk.failReverse("R5CT12345", false, failing);
  ASSERT_TRUE(waitUntil([&] { return b->devices() == QStringList{"R5CT12345"}; }));
  EXPECT_EQ(changes, 1);
  const auto forwardedAt = sdk.calls().filter("[reverse]").size();
  ASSERT_TRUE(waitUntil([&] { return sdk.count("sdk[devices]") >= polls + 4; }));
  EXPECT_EQ(sdk.calls().filter("[reverse]").size(), forwardedAt);
  for (const int port : {47801, 47802}) EXPECT_GE(sdk.count(reverseCall("sdk", "R5CT12345", port)), 1) << port;
}

INSTANTIATE_TEST_SUITE_P(FailingPort, AdbBridgeRetryTest, ::testing::Values(std::nullopt, 47801, 47802));

TEST_F(AdbBridgeTest, UnpluggedDeviceLeavesWithinOnePollAndComesBack) {
  sdk.install("android-home/platform-tools/adb", "sdk");
  sdk.setDevices(kHeader + "AAA\tdevice\nBBB\tdevice\n");
  auto b = bridge();
  await(b->start());
  ASSERT_EQ(b->devices(), (QStringList{"AAA", "BBB"}));

  const auto before = sdk.count("sdk[devices]");
  sdk.setDevices(kHeader + "BBB\tdevice\n");
  ASSERT_TRUE(waitUntil([&] { return b->devices() == QStringList{"BBB"}; }));
  // The listing under way when the device went may predate it; the next one sees it gone.
  EXPECT_LE(sdk.count("sdk[devices]"), before + 2);

  sdk.setDevices(kHeader + "AAA\tdevice\nBBB\tdevice\n");
  ASSERT_TRUE(waitUntil([&] { return b->devices() == QStringList{"BBB", "AAA"}; }));
  for (const int port : {47801, 47802}) {
    EXPECT_EQ(sdk.count(reverseCall("sdk", "AAA", port)), 2);
    EXPECT_EQ(sdk.count(reverseCall("sdk", "BBB", port)), 1);
  }
}

TEST_F(AdbBridgeTest, StopEndsPolling) {
  sdk.install("android-home/platform-tools/adb", "sdk");
  sdk.setDevices(kHeader);
  auto b = bridge();
  await(b->start());
  ASSERT_TRUE(waitUntil([&] { return sdk.count("sdk[devices]") >= 3; }));
  b->stop();
  EXPECT_FALSE(b->polling());
  const auto polls = sdk.count("sdk[devices]");
  pump(500ms);
  EXPECT_EQ(sdk.count("sdk[devices]"), polls);
}

TEST_F(AdbBridgeTest, WithoutAdbTheBridgeStaysIdle) {
  auto b = bridge();
  await(b->start());
  EXPECT_EQ(b->adbPath(), std::nullopt);
  EXPECT_FALSE(b->polling());
  EXPECT_TRUE(b->devices().isEmpty());
  b->stop();
}

TEST_F(AdbBridgeTest, AFailingListingEndsOnlyThatPoll) {
  sdk.install("android-home/platform-tools/adb", "sdk");
  // No devices file: the fake's "devices" fails, like an adb whose server will not start.
  auto b = bridge();
  await(b->start());
  EXPECT_TRUE(b->devices().isEmpty());
  EXPECT_TRUE(b->polling());
  sdk.setDevices(kHeader + "R5CT12345\tdevice\n");
  EXPECT_TRUE(waitUntil([&] { return b->devices() == QStringList{"R5CT12345"}; }));
}

// A bridge destroyed while its adb hangs kills the command and ends the poll waiting for it: the
// start under way finishes at once, and nothing is left for the event loop to resume.
TEST_F(AdbBridgeTest, DestroyingTheBridgeAbandonsTheCommandUnderWay) {
  struct Case {
    const char* hung;  // the command that sleeps
    bool afterStart;   // in a poll of the timer's, not in the one start awaits
    QString adb;       // where the fake is
  };
  const std::vector<Case> cases = {
      {"version", false, "bin/adb"},
      {"devices", false, "android-home/platform-tools/adb"},
      {"reverse", false, "android-home/platform-tools/adb"},
      {"devices", true, "android-home/platform-tools/adb"},
  };
  for (const Case& c : cases) {
    const QString label = QStringLiteral("%1 %2").arg(c.hung, c.afterStart ? "by timer" : "in start");
    Sdk local;
    Environment paths({{"ANDROID_HOME", local.root() + "/android-home"}, {"PATH", local.root() + "/bin"}});
    local.install(c.adb, "fake");
    local.setDevices(kHeader + "AAA\tdevice\nBBB\tdevice\n");
    if (!c.afterStart) local.hang(c.hung);
    auto b = std::make_unique<AdbBridge>(47801, AdbBridge::Options{50ms, local.root() + "/app", 60s});
    QCoro::Task<> started = b->start();
    if (c.afterStart) {
      ASSERT_TRUE(waitUntil([&] { return started.isReady(); })) << label.toStdString();
      local.hang(c.hung);
    }
    ASSERT_TRUE(waitUntil([&] { return local.hungPid(c.hung).has_value(); })) << label.toStdString();
    const qint64 pid = *local.hungPid(c.hung);
    const qsizetype callsBefore = local.calls().size();

    b.reset();
    EXPECT_TRUE(started.isReady()) << label.toStdString();
    // Killed and reaped: the id names no process any more.
    const bool gone = ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
    EXPECT_TRUE(gone) << label.toStdString();
    // The poll went no further: not even the other device's reverse.
    pump(200ms);
    EXPECT_EQ(local.calls().size(), callsBefore) << local.calls().join(' ').toStdString();
  }
}

}  // namespace
