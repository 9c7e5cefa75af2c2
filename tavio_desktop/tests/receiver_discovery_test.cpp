// The controller's advertisement against a real avahi-daemon: run by tests/e2e/discovery_test.sh
// inside its private network namespace, skipped elsewhere.
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dns_sd_browse.h"
#include "event_loop.h"
#include "fake_adb.h"
#include "receiver_controller.h"
#include "test_ports.h"

using dnssd::Browsed;
using tavio::app::ReceiverController;
using tavio::app::Store;
using testsupport::await;

namespace {

class ReceiverControllerWithDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dnssd::daemonAvailable()) GTEST_SKIP() << "needs the private avahi-daemon of e2e_discovery";
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    sdk.install("platform-tools/adb", "adb");
    sdk.setDevices("List of devices attached\n");
    env = std::make_unique<fakeadb::Environment>(std::map<QString, std::optional<QString>>{{"ANDROID_HOME", sdk.root()}});
    store = Store::open();
    store->setReceiverName("Studio");
    lumacast::SignalingOptions options;
    options.firstPort = testsupport::serverPorts().first;
    options.lastPort = testsupport::serverPorts().last;
    controller = std::make_unique<ReceiverController>(*store, options);
    await(controller->start());
  }

  void TearDown() override {
    if (controller) await(controller->shutdown());
  }

  // Exactly one instance, with this name and the controller's port, id and PIN flag.
  bool publishedAs(const std::string& name, const std::string& pin) {
    std::vector<Browsed> seen;
    const bool ok = dnssd::browseUntil(
        [&](const auto& services) {
          return services.size() == 1 && services[0].name == name && services[0].port == controller->port() &&
                 services[0].txt == std::map<std::string, std::string>{{"id", store->receiverId()},
                                                                      {"v", "1"},
                                                                      {"product", "Tavio"},
                                                                      {"pin", pin}};
        },
        &seen);
    if (!ok) ADD_FAILURE() << "expected " << name << " pin=" << pin << ", saw " << dnssd::describe(seen);
    return ok;
  }

  QTemporaryDir dir;
  fakeadb::Sdk sdk;
  std::unique_ptr<fakeadb::Environment> env;
  std::unique_ptr<Store> store;
  std::unique_ptr<ReceiverController> controller;
};

TEST_F(ReceiverControllerWithDaemon, AdvertisesFollowsThePinAndNameAndWithdrawsAtShutdown) {
  EXPECT_TRUE(publishedAs("Studio", "1"));
  await(controller->setRequirePin(false));
  EXPECT_TRUE(publishedAs("Studio", "0"));
  await(controller->setRequirePin(true));
  EXPECT_TRUE(publishedAs("Studio", "1"));
  await(controller->rename("Kitchen"));
  EXPECT_TRUE(publishedAs("Kitchen", "1"));
  await(controller->shutdown());
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); }));
}

}  // namespace
