// The controller's advertisement against a real avahi-daemon: run by tests/e2e/discovery_test.sh
// inside its private network namespace, skipped elsewhere.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "dns_sd_browse.h"

using dnssd::Browsed;
using testsupport::await;

namespace {

class ReceiverControllerWithDaemon : public testsupport::ControllerFixture {
 protected:
  void SetUp() override {
    if (!dnssd::daemonAvailable()) GTEST_SKIP() << "needs the private avahi-daemon of e2e_discovery";
    ControllerFixture::SetUp();
  }

  void prepare() override {
    // The daemon is on the system bus: only adb is faked.
    env.reset();
    env = std::make_unique<fakeadb::Environment>(std::map<QString, std::optional<QString>>{{"ANDROID_HOME", sdk.root()}});
    store->setReceiverName("Studio");
  }

  // Exactly one instance, with this name and the controller's port, id and PIN flag.
  bool publishedAs(const std::string& name, const std::string& pin) {
    std::vector<Browsed> seen;
    const bool ok = dnssd::browseUntil(
        [&](const auto& services) {
          return services.size() == 1 && services[0].name == name && services[0].port == controller->phones().port() &&
                 services[0].txt == std::map<std::string, std::string>{
                                        {"id", store->receiverId()}, {"v", "1"}, {"product", "Tavio"}, {"pin", pin}};
        },
        &seen);
    if (!ok) ADD_FAILURE() << "expected " << name << " pin=" << pin << ", saw " << dnssd::describe(seen);
    return ok;
  }
};

TEST_F(ReceiverControllerWithDaemon, AdvertisesFollowsThePinAndNameAndWithdrawsAtShutdown) {
  EXPECT_TRUE(publishedAs("Studio", "1"));
  await(controller->phones().setRequirePin(false));
  EXPECT_TRUE(publishedAs("Studio", "0"));
  await(controller->phones().setRequirePin(true));
  EXPECT_TRUE(publishedAs("Studio", "1"));
  await(controller->phones().rename("Kitchen"));
  EXPECT_TRUE(publishedAs("Kitchen", "1"));
  await(controller->shutdown());
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); }));
}

}  // namespace
