/*
 * Checks ReceiverAdvertiser against a real Avahi daemon by comparing its own state with what a
 * separate avahi-browse process reports. The first test needs no daemon, since it points the
 * system bus address at a missing socket. The others share a fixture that skips them without the
 * private daemon and insists on an empty service list first, so one test's leftovers cannot
 * satisfy another. Because publishing and withdrawal take time, they poll the browse result
 * instead of reading it once.
 */
#include "lumacast_webrtc/discovery.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dns_sd_browse.h"
#include "event_loop.h"

using dnssd::Browsed;
using lumacast::AdvertiseError;
using lumacast::ReceiverAdvertiser;
using testsupport::await;

namespace {

// Returns the first match or null. The pointer refers into the given vector and is valid only as
// long as that is unchanged.
const Browsed* named(const std::vector<Browsed>& services, const std::string& name) {
  for (const auto& s : services) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

TEST(ReceiverAdvertiser, WithoutADaemonStartFailsWithItsErrorAndStopStaysHarmless) {
  QTemporaryDir dir;
  const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // The directory is new and empty, so no socket exists at this path and the start fails even on a
  // machine where Avahi is running.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath("no-bus")));
  ReceiverAdvertiser advertiser;
  std::string error;
  try {
    await(advertiser.start("r-1", "Desk", true, 47800));
  } catch (const AdvertiseError& e) {
    error = e.what();
  }
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(advertiser.published());
  await(advertiser.stop());
  await(advertiser.stop());
  // A null value means the variable was unset before, which differs from set but empty; the later
  // tests in this process get the environment back as it was.
  if (saved.isNull()) {
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  } else {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
  }
}

class ReceiverAdvertiserWithDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dnssd::daemonAvailable()) GTEST_SKIP() << "needs the private avahi-daemon of e2e_discovery";
    // browseUntil retries for up to 20 seconds, so a withdrawal still in progress from the
    // previous test is waited out.
    ASSERT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); })) << "a service is left from before";
  }
};

TEST_F(ReceiverAdvertiserWithDaemon, StartingAgainReplacesThePublication) {
  ReceiverAdvertiser advertiser;
  struct Step {
    std::string id, name;
    bool requirePin;
    int port;
  };
  // The second step keeps id and name but changes the PIN flag and port; the third changes the
  // identity as well.
  const std::vector<Step> steps = {
      {"r-1", "Alpha", true, 47811}, {"r-1", "Alpha", false, 47812}, {"r-2", "Beta", true, 47813}};
  for (const Step& step : steps) {
    await(advertiser.start(step.id, step.name, step.requirePin, step.port));
    EXPECT_TRUE(advertiser.published());
    EXPECT_EQ(advertiser.instanceName(), step.name);
    std::vector<Browsed> seen;
    const bool ok = dnssd::browseUntil(
        [&](const auto& services) {
          const Browsed* s = named(services, step.name);
          // Exactly one service must be visible: a new publication beside the old one would fail
          // here.
          return services.size() == 1 && s && s->port == step.port &&
                 s->txt == std::map<std::string, std::string>{{"id", step.id},
                                                              {"v", "1"},
                                                              {"product", "Tavio"},
                                                              {"pin", step.requirePin ? "1" : "0"}};
        },
        &seen);
    EXPECT_TRUE(ok) << step.name << " " << step.port << ": " << dnssd::describe(seen);
  }
  await(advertiser.stop());
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); }));
}

TEST_F(ReceiverAdvertiserWithDaemon, StopWithoutPublicationAndTwiceIsHarmless) {
  ReceiverAdvertiser advertiser;
  await(advertiser.stop());
  EXPECT_FALSE(advertiser.published());
  await(advertiser.start("r-3", "Gamma", true, 47814));
  // Waits until the service is really visible; otherwise the empty list expected below could just
  // mean it had not appeared yet.
  ASSERT_TRUE(dnssd::browseUntil([](const auto& s) { return named(s, "Gamma") != nullptr; }));
  await(advertiser.stop());
  EXPECT_FALSE(advertiser.published());
  await(advertiser.stop());
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); }));
  // A stopped advertiser publishes again when asked.
  await(advertiser.start("r-3", "Gamma", true, 47814));
  // There is no stop after this: the advertiser goes out of scope while published, and the next
  // fixture test's SetUp requires the list to become empty.
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return named(s, "Gamma") != nullptr; }));
}

TEST_F(ReceiverAdvertiserWithDaemon, ATakenNameGivesWayToTheAlternative) {
  QProcess other;
  other.start(QStringLiteral("avahi-publish"), {QStringLiteral("-s"), QStringLiteral("Clash"), QStringLiteral("_tavio._tcp"),
                                                QStringLiteral("40000"), QStringLiteral("id=other")});
  // The foreign service must hold the name before the advertiser starts, or the advertiser could
  // claim "Clash" itself.
  ASSERT_TRUE(dnssd::browseUntil([](const auto& s) { return named(s, "Clash") != nullptr; }));

  ReceiverAdvertiser advertiser;
  await(advertiser.start("r-4", "Clash", true, 47815));
  EXPECT_EQ(advertiser.instanceName(), "Clash #2");
  std::vector<Browsed> seen;
  EXPECT_TRUE(dnssd::browseUntil(
      [](const auto& s) {
        const Browsed* ours = named(s, "Clash #2");
        const Browsed* theirs = named(s, "Clash");
        // Both must be there with their own ports, which shows that the name was not taken from
        // its first holder.
        return ours && theirs && ours->port == 47815 && ours->txt.count("id") && ours->txt.at("id") == "r-4" && theirs->port == 40000;
      },
      &seen))
      << dnssd::describe(seen);

  other.terminate();
  other.waitForFinished();
  await(advertiser.stop());
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); }));
}

// The daemon goes away and comes back: what was started (before, or while it was away) is
// published again, what was stopped is not.
TEST_F(ReceiverAdvertiserWithDaemon, PublishesAgainWhenTheDaemonComesBack) {
  const QString config = qEnvironmentVariable("TAVIO_TEST_AVAHI_CONF");
  if (config.isEmpty()) GTEST_SKIP() << "needs the configuration of the private avahi-daemon";
  const auto avahiDaemon = [](const QStringList& args) {
    return QProcess::execute(QStringLiteral("avahi-daemon"), args) == 0;
  };
  ReceiverAdvertiser before, stopped, during;
  await(before.start("r-5", "Before", true, 47816));
  await(stopped.start("r-6", "Stopped", true, 47817));
  ASSERT_TRUE(dnssd::browseUntil([](const auto& s) { return named(s, "Before") && named(s, "Stopped"); }));
  // Withdrawn before the daemon goes down, so its return would show up as a third service after
  // the restart.
  await(stopped.stop());

  ASSERT_TRUE(avahiDaemon({QStringLiteral("--kill")}));
  // The next start has to meet a missing daemon, so this waits until --check reports that none is
  // running.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !avahiDaemon({QStringLiteral("--check")}); }));
  std::string error;
  try {
    // This start throws, yet the request is expected to be remembered: "During" must appear below
    // without a second call to start.
    await(during.start("r-7", "During", false, 47818));
  } catch (const AdvertiseError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "Daemon not running");
  EXPECT_FALSE(during.published());

  ASSERT_TRUE(avahiDaemon({QStringLiteral("-f"), config, QStringLiteral("--no-drop-root"), QStringLiteral("--no-chroot"),
                           QStringLiteral("--no-rlimits"), QStringLiteral("--no-proc-title"), QStringLiteral("--daemonize")}));
  std::vector<Browsed> seen;
  EXPECT_TRUE(dnssd::browseUntil(
      [](const auto& s) {
        const Browsed* b = named(s, "Before");
        const Browsed* d = named(s, "During");
        // A size of exactly 2 also proves that "Stopped" was not published again.
        return s.size() == 2 && b && d && b->port == 47816 && d->port == 47818 && d->txt.count("pin") &&
               d->txt.at("pin") == "0";
      },
      &seen))
      << dnssd::describe(seen);
  // The advertisers must have noticed the republication themselves, as nothing was called on them
  // since the restart.
  EXPECT_TRUE(before.published());
  EXPECT_TRUE(during.published());
  EXPECT_FALSE(stopped.published());

  await(before.stop());
  await(during.stop());
  EXPECT_TRUE(dnssd::browseUntil([](const auto& s) { return s.empty(); }));
}

}  // namespace
