/*
 * Drives a running receiver controller with test phones that connect to its signalling port, and
 * checks what comes back as slots, notices, stored settings and messages to the phone. A typical
 * test joins phones, waits until the slot list matches, acts on the controller and reads the
 * result from both ends. Connections, slot changes and notices arrive through the event loop, so
 * they are polled with waitUntil, while the controller's own tasks are run to their end with await
 * before their result is read.
 */
#include "receiver_controller.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

#include "controller_fixture.h"

using namespace std::chrono_literals;
using tavio::app::Notice;
using tavio::app::ReceiverController;
using tavio::app::ReceiverPhones;
using testsupport::await;
using testsupport::TestPhone;
using testsupport::waitUntil;

namespace {

// A fake adb with one phone attached.
class ReceiverControllerTest : public testsupport::ControllerFixture {
 protected:
  void prepare() override {
    // The USB test expects this serial in the device list and in the recorded adb calls.
    sdk.setDevices("List of devices attached\nCTRL1\tdevice\n");
    // The pairing link's name and the certificate's common name are checked against this value.
    store->setReceiverName("Studio");
  }

  // Sends one hello from a phone that lives only as long as this call, so it suits hellos that
  // should be refused; an admitted phone would be gone again on return. The name is fixed to
  // "Guess", which is the detail the refusal notices are matched by.
  std::optional<nlohmann::json> attempt(const std::string& deviceId, const std::string& pin, int version = 1) {
    TestPhone phone;
    EXPECT_TRUE(phone.open(controller->phones().port()));
    return phone.hello(deviceId, pin, "Guess", version);
  }

  // Compares the whole list in order, so a gap counts: {0, 2} holds only when slot 1 is gone and
  // the phone in slot 2 kept its number. The list is read afresh on each poll.
  bool slotsAre(std::vector<int> expected) {
    return waitUntil([&] {
      std::vector<int> now;
      for (const auto& s : controller->phones().slots()) now.push_back(s->slot());
      return now == expected;
    });
  }

  // Gives an empty string when no phone is active, which a phone without an id could not be told
  // apart from. Tests that use it give their phones ids.
  std::string activeDevice() const {
    return controller->phones().active() ? controller->phones().active()->deviceId() : "";
  }

  // Looks through the notices collected so far and matches key and detail exactly; std::nullopt
  // matches only a notice that has no detail. Arguments and the error flag are not compared.
  bool hasNotice(const QString& key, const std::optional<QString>& detail) const {
    return std::any_of(notices.begin(), notices.end(),
                       [&](const Notice& n) { return n.key == key && n.detail == detail; });
  }
};

TEST_F(ReceiverControllerTest, PhonesBecomeSlotsAndTheFirstIsActive) {
  auto a = join("dev-a", "  Pixel 8 ");
  ASSERT_TRUE(slotsAre({0}));
  // Becoming active is waited for separately, as the slot can be listed before its phone is made
  // active.
  EXPECT_TRUE(waitUntil([&] { return activeDevice() == "dev-a"; }));
  auto b = join("dev-b", "iPhone");
  ASSERT_TRUE(slotsAre({0, 1}));
  // A later phone gets a slot but does not take over the active role.
  EXPECT_EQ(activeDevice(), "dev-a");

  EXPECT_EQ(store->trusted(), (std::vector<std::string>{"dev-a", "dev-b"}));
  // The store keeps the name without its outer spaces, while the notice below carries it as the
  // phone sent it.
  EXPECT_EQ(store->deviceNames().front(), (std::pair<std::string, std::string>{"dev-a", "Pixel 8"}));
  // Without the native plug-in the start-up's camera installation failed first.
  ASSERT_GE(notices.size(), 3u);
  // Notices are read by position, so the size check above must stop the test when there are fewer
  // than three: the camera failure and one per phone.
  EXPECT_EQ(notices[0].key, "vcamFailed");
  EXPECT_EQ(notices[1].key, "connectedTo");
  EXPECT_EQ(notices[1].args.value("name").toString(), "  Pixel 8 ");
  EXPECT_FALSE(notices[1].error);
}

TEST_F(ReceiverControllerTest, ActivePhoneLeavingHandsOverToTheLowestSlot) {
  auto a = join("a", "A");
  auto b = join("b", "B");
  auto c = join("c", "C");
  ASSERT_TRUE(slotsAre({0, 1, 2}));
  // The middle phone is made active, so that its leaving forces a choice between a lower slot and
  // a higher one.
  await(controller->phones().setActive(controller->phones().slots()[1]));
  EXPECT_EQ(activeDevice(), "b");

  b->socket().close();
  // The remaining phones keep their slot numbers; the list is not closed up.
  ASSERT_TRUE(slotsAre({0, 2}));
  // Slots 0 and 2 remain, so the active role goes to slot 0.
  EXPECT_TRUE(waitUntil([&] { return activeDevice() == "a"; })) << activeDevice();
  EXPECT_TRUE(waitUntil([&] { return hasNotice("disconnected", QString("B")); }));

  a->socket().close();
  c->socket().close();
  ASSERT_TRUE(slotsAre({}));
  EXPECT_EQ(controller->phones().active(), nullptr);
}

TEST_F(ReceiverControllerTest, ReconnectingPhoneReplacesItsSlotAndStaysActive) {
  auto a = join("a", "A");
  auto b = join("b", "B");
  ASSERT_TRUE(slotsAre({0, 1}));
  // Kept for comparison: the replacement has slot number 0 as well, so the number alone cannot
  // show that the slot is a new one.
  auto oldSlot = controller->phones().slots()[0];
  // Joins with the same id while the first connection is still open.
  auto again = join("a", "A");
  ASSERT_TRUE(slotsAre({0, 1}));
  EXPECT_NE(controller->phones().slots()[0], oldSlot);
  // The active role must move to the new slot object and not stay with the old one or pass to
  // phone b.
  EXPECT_TRUE(waitUntil([&] { return controller->phones().active() == controller->phones().slots()[0]; }))
      << activeDevice() << " old=" << (controller->phones().active() == oldSlot);
  EXPECT_TRUE(controller->phones().slots()[0]->session().isOpen());
  auto bye = a->waitFor("bye");
  ASSERT_TRUE(bye);
  EXPECT_EQ((*bye)["reason"], "replaced");
  // Leaves time for the end of the old connection to be handled; it must not take the new slot
  // with the same id away.
  testsupport::pump(200ms);
  EXPECT_EQ(controller->phones().slots().size(), 2u);
}

TEST_F(ReceiverControllerTest, RefusalsBecomeErrorNotices) {
  // The PIN sent here is almost certainly wrong as well, so the reason shows that the version is
  // judged before the PIN.
  EXPECT_EQ((*attempt("x", "000000", 2))["reason"], "versionMismatch");
  // The PIN is not known beforehand, so the guess switches to another value in the one case where
  // it would be right.
  EXPECT_EQ((*attempt("x", store->pin() == "000000" ? "111111" : "000000"))["reason"], "badPin");
  std::vector<std::unique_ptr<TestPhone>> four;
  // Four phones fill the receiver, and the vector keeps them connected; the fifth is turned away
  // although its PIN is right.
  for (std::string id : {"1", "2", "3", "4"}) four.push_back(join(id, id));
  EXPECT_EQ((*attempt("5", store->pin()))["reason"], "busy");
  // The busy refusal came last, so once its notice is there the two earlier ones can be checked
  // without waiting.
  ASSERT_TRUE(waitUntil([&] { return hasNotice("busy", QString("Guess")); }));
  EXPECT_TRUE(hasNotice("versionMismatch", QString("Guess")));
  EXPECT_TRUE(hasNotice("badPin", QString("Guess")));
  // This also covers the camera failure from the start-up, which counts as an error.
  for (const auto& n : notices) EXPECT_EQ(n.error, n.key != "connectedTo") << n.key.toStdString();
}

// Asks pinCheck directly, without a connection, and changes one thing at a time in the same hello,
// so the order of the steps matters.
TEST_F(ReceiverControllerTest, PinCheckTrustAndRequirement) {
  using Admission = lumacast::SignalingServer::Admission;
  lumacast::HelloMessage hello;
  hello.deviceId = "known";
  hello.pin = store->pin();
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::pinMatches);
  hello.pin = "";
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::refused);
  // Five of the six digits: a correct beginning is not a match.
  hello.pin = store->pin().substr(0, 5);
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::refused);
  store->trust("known");
  // The PIN in the hello is still the short one, so it is the stored id that admits the phone.
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::trusted);
  hello.deviceId = "stranger";
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::refused);
  // An empty id never matches, not even an empty entry left in an older settings file.
  store->trust("");
  hello.deviceId = "";
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::refused);
  await(controller->phones().setRequirePin(false));
  // With the requirement off, even an empty id with a wrong PIN is admitted, and the answer is the
  // same as for a trusted phone.
  EXPECT_EQ(controller->phones().pinCheck(hello), Admission::trusted);

  // The comparison is on the dumped text, so the order of the keys counts too.
  EXPECT_EQ(ReceiverPhones::limitsFor(hello).dump(),
            R"({"maxResolution":"p2160","maxSampleRate":48000,"advancedCamera":true})");
}

TEST_F(ReceiverControllerTest, WrongPinsAreThrottledEvenForTheRightPin) {
  const std::string wrong = store->pin() == "999999" ? "888888" : "999999";
  // Each attempt opens a new connection, so the count of wrong PINs has to outlive a single
  // connection.
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*attempt("g", wrong))["reason"], "badPin");
  // The sixth attempt carries the right PIN and still gets the same reason as a wrong one.
  EXPECT_EQ((*attempt("g", store->pin()))["reason"], "badPin");
  EXPECT_TRUE(controller->phones().slots().empty());
}

TEST_F(ReceiverControllerTest, PhonesWithoutDeviceIdAreNeverTrusted) {
  auto first = join("", "No id");
  ASSERT_TRUE(slotsAre({0}));
  EXPECT_TRUE(store->trusted().empty());
  // A second id-less client needs the PIN, and with it does not replace the first.
  EXPECT_EQ((*attempt("", ""))["reason"], "badPin");
  // A second connection with the same non-empty id would replace the first; an empty id identifies
  // nobody, so both phones keep their own slot.
  auto second = join("", "No id either");
  EXPECT_TRUE(slotsAre({0, 1}));
  EXPECT_FALSE(first->closed());
}

TEST_F(ReceiverControllerTest, TrustedPhoneIsAdmittedFromABlockedAddress) {
  // Joining once is what puts this id among the trusted; the phone then leaves so that it has to
  // be admitted again.
  auto known = join("mine", "Mine");
  known->socket().close();
  ASSERT_TRUE(slotsAre({}));
  const std::string wrong = store->pin() == "999999" ? "888888" : "999999";
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*attempt("guesser", wrong))["reason"], "badPin");
  // Shows that the block is in force before the trusted phone tries, otherwise its welcome would
  // prove nothing.
  EXPECT_EQ((*attempt("guesser", store->pin()))["reason"], "badPin");
  // The same address (127.0.0.1, as every USB phone) still lets the trusted phone in, without PIN.
  auto back = std::make_unique<TestPhone>();
  ASSERT_TRUE(back->open(controller->phones().port()));
  auto answer = back->hello("mine", "", "Mine");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["t"], "welcome");
}

TEST_F(ReceiverControllerTest, RenameRestartsTheServerAndPhonesAreToldShutdown) {
  auto a = join("a", "A");
  ASSERT_TRUE(slotsAre({0}));
  await(controller->phones().rename("Kitchen"));
  auto bye = a->waitFor("bye");
  ASSERT_TRUE(bye);
  EXPECT_EQ((*bye)["reason"], "shutdown");
  // Read without waiting: the slots must already be gone when the rename has finished.
  EXPECT_TRUE(controller->phones().slots().empty());
  EXPECT_EQ(controller->phones().active(), nullptr);
  EXPECT_EQ(controller->phones().receiverName(), "Kitchen");
  auto again = std::make_unique<TestPhone>();
  // The port is asked for again, because the server has been restarted since the first phone
  // joined.
  ASSERT_TRUE(again->open(controller->phones().port()));
  EXPECT_EQ((*again->hello("a", store->pin()))["receiverName"], "Kitchen");
}

TEST_F(ReceiverControllerTest, PinChangesKeepPhonesConnected) {
  auto a = join("a", "A");
  ASSERT_TRUE(slotsAre({0}));
  const std::string oldPin = store->pin();
  await(controller->phones().rotatePin());
  await(controller->phones().setRequirePin(false));
  await(controller->phones().setRequirePin(true));
  // The PIN changes empty the list of trusted phones, yet the open connection stays: the PIN
  // matters on the way in, not afterwards.
  EXPECT_TRUE(store->trusted().empty());
  EXPECT_EQ(controller->phones().pin().size(), 6);
  // Gives a delayed disconnect time to show before the phone is checked.
  testsupport::pump(200ms);
  EXPECT_FALSE(a->closed());
  EXPECT_EQ(controller->phones().slots().size(), 1u);
  await(controller->phones().forgetDevice("a"));
  // Forgetting a phone also drops its stored name.
  EXPECT_TRUE(store->deviceNames().empty());
}

TEST_F(ReceiverControllerTest, DisconnectSaysKickedThenTheSlotGoes) {
  auto a = join("a", "A");
  ASSERT_TRUE(slotsAre({0}));
  await(controller->phones().disconnect(controller->phones().slots()[0]));
  auto bye = a->waitFor("bye");
  ASSERT_TRUE(bye);
  EXPECT_EQ((*bye)["reason"], "kicked");
  // The phone hears the reason first; the removal of its slot and the notice are then waited for
  // one by one.
  ASSERT_TRUE(slotsAre({}));
  EXPECT_TRUE(waitUntil([&] { return hasNotice("disconnected", QString("A")); }));
}

TEST_F(ReceiverControllerTest, PairingLinkAndShutdown) {
  const auto& addresses = controller->phones().addresses();
  // The link leads with the first ranked address and falls back to loopback on a computer that has
  // none.
  const std::string host = addresses.empty() ? "127.0.0.1" : addresses.front().address;
  const std::string expectedStart = "tavio://" + host + ":" + std::to_string(controller->phones().port()) +
                                    "?pin=" + store->pin() + "&name=Studio&id=" + store->receiverId();
  const std::string uri = controller->phones().pairingUri().toStdString();
  // rfind with position 0 can only match at the very start, so this tests a prefix; what follows
  // the id depends on the computer's addresses.
  EXPECT_EQ(uri.rfind(expectedStart, 0), 0u) << uri;
  // One address, or none, gives no alternatives in the link; two or more do.
  EXPECT_EQ(uri.find("&alt=") != std::string::npos, addresses.size() > 1) << uri;

  auto a = join("a", "A");
  auto b = join("b", "B");
  ASSERT_TRUE(slotsAre({0, 1}));
  await(controller->shutdown());
  for (auto* p : {a.get(), b.get()}) {
    auto bye = p->waitFor("bye");
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["reason"], "shutdown");
  }
  EXPECT_TRUE(controller->phones().slots().empty());
}

TEST_F(ReceiverControllerTest, BrowserLinksAndTheCertificateTheServerPresents) {
  const auto& addresses = controller->phones().addresses();
  const QString host = addresses.empty() ? "127.0.0.1" : QString::fromStdString(addresses.front().address);
  const QString pin = QString::fromStdString(store->pin());
  const QString port = QString::number(controller->phones().port());
  // The PIN stands after the #, a part of the link that browsers do not send to the server.
  EXPECT_EQ(controller->phones().browserUri(), "https://" + host + ":" + port + "/#pin=" + pin);
  // Over USB the phone's own localhost port is led to this computer by adb reverse, so the link
  // needs no network address. Both links use the same port.
  EXPECT_EQ(controller->phones().usbBrowserUri(), "http://localhost:" + port + "/#pin=" + pin);

  // The certificate served on the signalling port is the one the controller reports, and it
  // names the receiver, this computer and every ranked address.
  QSslSocket socket;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // only looked at here, never trusted
  socket.setSslConfiguration(tls);
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(controller->phones().port()));
  ASSERT_TRUE(waitUntil([&] { return socket.isEncrypted(); }));
  const QSslCertificate served = socket.peerCertificate();
  const QString fingerprint = controller->phones().certificateFingerprint();
  // SHA-256 has 32 bytes: 64 hex digits and 31 colons make 95 characters.
  EXPECT_EQ(fingerprint.size(), 32 * 3 - 1);
  EXPECT_EQ(fingerprint, QString::fromLatin1(served.digest(QCryptographicHash::Sha256).toHex(':').toUpper()));
  EXPECT_EQ(served.subjectInfo(QSslCertificate::CommonName), QStringList{"Tavio Studio"});
  const auto names = served.subjectAlternativeNames();
  EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains("127.0.0.1"));
  EXPECT_TRUE(names.values(QSsl::DnsEntry).contains("localhost"));
  for (const auto& address : addresses) {
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(QString::fromStdString(address.address))) << address.address;
  }
  // Kept under the data directory, the key for the owner only.
  const QFileInfo key(dir.filePath("Tavio/receiver-key.pem"));
  ASSERT_TRUE(key.exists());
  // The result is zero only if neither the group nor others may read or write the file.
  EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

  // A restart (a rename) and a refresh of the same addresses keep the certificate.
  await(controller->phones().rename("Studio"));
  EXPECT_EQ(controller->phones().certificateFingerprint(), fingerprint);
  await(controller->phones().refreshAddresses());
  EXPECT_EQ(controller->phones().certificateFingerprint(), fingerprint);
}

TEST_F(ReceiverControllerTest, UsbBridgeForwardsTheServerAndMediaPortsAndStopsAtShutdown) {
  ASSERT_NE(controller->phones().adb(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return controller->phones().adb()->devices() == QStringList{"CTRL1"}; }));
  // Media over TCP comes in on the port after the signalling port, where the relay listens.
  const int mediaPort = controller->phones().port() + 1;
  EXPECT_EQ(controller->phones().iceTcpRelay().port(), mediaPort);
  for (const int port : {controller->phones().port(), mediaPort}) {
    // Both %1 markers are filled by the one argument, so a port is forwarded to the same number on
    // the phone. A count of 1 also rules out a repeated forward.
    EXPECT_EQ(sdk.count(QStringLiteral("adb[-s][CTRL1][reverse][tcp:%1][tcp:%1]").arg(port)), 1) << port;
  }
  // Checked before the shutdown, so that the stop below is seen as a change.
  EXPECT_TRUE(controller->phones().adb()->polling());
  await(controller->shutdown());
  EXPECT_FALSE(controller->phones().adb()->polling());
  // Port 0 means that the relay no longer listens.
  EXPECT_EQ(controller->phones().iceTcpRelay().port(), 0);
}

TEST_F(ReceiverControllerTest, WithoutDiscoveryTheReceiverStillServes) {
  // The fixture's start could not advertise (no bus); phones connect all the same.
  EXPECT_FALSE(controller->phones().advertiser().published());
  auto a = join("a", "A");
  EXPECT_TRUE(slotsAre({0}));
  // The PIN flag is part of the advertisement, so this change touches it; without a bus that must
  // neither fail nor cost the phone its slot.
  await(controller->phones().setRequirePin(false));
  EXPECT_FALSE(controller->phones().advertiser().published());
  EXPECT_TRUE(slotsAre({0}));
}

}  // namespace
