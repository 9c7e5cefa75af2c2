/*
 * Runs a real SignalingServer on loopback and checks what phones and browsers meet there: HTTP
 * replies, origin checks, plain and TLS connections on one port, admission, slots, keepalive and
 * closing. The fixture starts a new server for each test with fastOptions() and records its
 * sessions and rejections through signals. HTTP requests go through http(), https() or statusOf(),
 * while WebSocket clients are a TestPhone or, where single frames matter, a RawWebSocket. Signals
 * and socket events need a running event loop, so tests wait with waitUntil, await or pump.
 */
#include "lumacast_webrtc/signaling_server.h"

#include "lumacast_webrtc/origin_check.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <vector>

#include "event_loop.h"
#include "raw_websocket.h"
#include "test_phone.h"
#include "test_ports.h"

using namespace std::chrono_literals;
using lumacast::RejectReason;
using lumacast::SenderSession;
using lumacast::SignalingOptions;
using lumacast::SignalingServer;
using Admission = lumacast::SignalingServer::Admission;
using testsupport::await;
using testsupport::TestPhone;
using testsupport::waitUntil;

namespace {

// One identity for the whole suite: making keys is not what is tested here.
const lumacast::TlsIdentity& testIdentity() {
  // Made on first use and kept until the program ends, so servers and clients in all tests agree
  // on one certificate.
  static const lumacast::TlsIdentity identity = [] {
    lumacast::TlsIdentity made;
    made.keyPem = lumacast::makeEcKeyPem();
    made.certificatePem = lumacast::makeSelfSignedCertificatePem(
        made.keyPem, {"Tavio Desk Mac", {"127.0.0.1"}, {"localhost"}}, std::time(nullptr), 397);
    return made;
  }();
  return identity;
}

QSslCertificate testCertificate() {
  return QSslCertificate(QByteArray::fromStdString(testIdentity().certificatePem), QSsl::Pem);
}

SignalingOptions fastOptions() {
  SignalingOptions o;
  const testsupport::PortRange ports = testsupport::serverPorts();
  o.firstPort = ports.first;
  o.lastPort = ports.last;
  // Short enough to keep the suite quick, long enough that a loaded machine does not trip them:
  // the protocol ping (twice 300 ms) must fire well before the keepalive gives up.
  o.helloTimeout = 1000ms;
  // About sixteen of these intervals fit into the 2500 ms timeout, so a single late answer does
  // not end a session.
  o.keepaliveInterval = 150ms;
  o.keepaliveTimeout = 2500ms;
  o.protocolPing = 300ms;
  o.closeGrace = 500ms;
  // TLS is on for every test unless it resets this, as TlsWithoutAnIdentityIsDropped does.
  o.tls = testIdentity();
  return o;
}

// A status of 0 means that no complete reply head was received, for instance after a failed TLS
// handshake.
struct HttpReply {
  int status = 0;
  QByteArray headers;
  QByteArray body;
};

// Reads until the server closes the connection, so it suits only replies that end that way. If the
// connection stays open, the call lasts until waitUntil gives up.
HttpReply exchange(QTcpSocket& socket, const QByteArray& request) {
  socket.write(request);
  QByteArray all;
  waitUntil([&] {
    socket.waitForReadyRead(10);
    // Read before the state is looked at, so that bytes arriving together with the close are not
    // lost.
    all += socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
  });
  HttpReply reply;
  const qsizetype end = all.indexOf("\r\n\r\n");
  if (end < 0) return reply;
  reply.headers = all.left(end);
  reply.body = all.mid(end + 4);
  // The code follows the nine characters of "HTTP/1.1 ", so "HTTP/1.1 404 Not Found" gives 404.
  // Anything that is not a number gives 0.
  reply.status = all.mid(9, 3).toInt();
  return reply;
}

HttpReply http(int port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  // Blocking is fine here even though the server shares the process: the system completes the TCP
  // handshake for a listening port without the server's help.
  socket.waitForConnected(5000);
  return exchange(socket, request);
}

// The same over TLS, trusting only the test certificate (host name checked) and speaking only
// the given protocol version.
HttpReply https(int port, const QByteArray& request, QSsl::SslProtocol protocol = QSsl::TlsV1_2OrLater) {
  QSslSocket socket;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates({testCertificate()});
  tls.setProtocol(protocol);
  socket.setSslConfiguration(tls);
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  // Unlike the TCP connect in http(), the TLS handshake needs the server to take part, so this has
  // to wait through waitUntil. A handshake that fails ends in a reply with status 0.
  if (!waitUntil([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; }) ||
      !socket.isEncrypted()) {
    return {};
  }
  return exchange(socket, request);
}

class SignalingServerTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer(fastOptions()); }

  // Stops the server while the vectors its slots write to still exist.
  void TearDown() override {
    if (server) await(server->stop());
  }

  // Replaces the server the fixture holds, so a test that calls this again must stop the earlier
  // one first. The admission callback reads pin at each hello and not when the server is made.
  void startServer(SignalingOptions options) {
    server = std::make_unique<SignalingServer>(
        [this](const lumacast::HelloMessage& h) { return h.pin == pin ? Admission::pinMatches : Admission::refused; },
        [](const lumacast::HelloMessage&) { return nlohmann::ordered_json{{"maxResolution", "p2160"}}; }, "r-test",
        "Desk Mac", options);
    // Both signals are connected before the start, so no session or rejection goes unrecorded.
    QObject::connect(server.get(), &SignalingServer::onSession, server.get(),
                     [this](std::shared_ptr<SenderSession> s) { sessions.push_back(s); });
    QObject::connect(server.get(), &SignalingServer::onReject, server.get(),
                     [this](const lumacast::HelloMessage& h, RejectReason r) { rejects.emplace_back(h.deviceId, r); });
    port = await(server->start());
  }

  // The connection is open but has not said hello, so the hello timeout of 1000 ms applies from
  // here on.
  std::unique_ptr<TestPhone> phone() {
    auto p = std::make_unique<TestPhone>();
    EXPECT_TRUE(p->open(port));
    return p;
  }

  // Any answer but a welcome is recorded as a failure with the device id, but the phone is
  // returned all the same and the test goes on.
  std::unique_ptr<TestPhone> joined(const std::string& deviceId) {
    auto p = phone();
    auto answer = p->hello(deviceId, pin);
    EXPECT_TRUE(answer && (*answer)["t"] == "welcome") << deviceId;
    return p;
  }

  std::string pin = "123456";
  std::unique_ptr<SignalingServer> server;
  int port = 0;
  std::vector<std::shared_ptr<SenderSession>> sessions;
  std::vector<std::pair<std::string, RejectReason>> rejects;
};

TEST_F(SignalingServerTest, InfoDocumentAndNotFound) {
  auto info = http(port, "GET /info HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(info.status, 200);
  EXPECT_TRUE(info.headers.contains("Content-Type: application/json; charset=utf-8"));
  EXPECT_EQ(info.body, R"({"product":"Tavio","v":1,"name":"Desk Mac","id":"r-test","slotsFree":4})");

  // The names a and b keep both phones connected. Their sessions take two of the four slots, so
  // slotsFree drops from 4 to 2.
  auto a = joined("a");
  auto b = joined("b");
  EXPECT_EQ(http(port, "GET /info HTTP/1.1\r\n\r\n").body,
            R"({"product":"Tavio","v":1,"name":"Desk Mac","id":"r-test","slotsFree":2})");

  // Method, path and upgrade headers must fit together: a POST is not served on either page, /ws
  // needs an upgrade, and an upgrade works only on /ws.
  const QByteArray notFound[] = {
      "GET /index.html HTTP/1.1\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
      "POST /info HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
      "GET /ws HTTP/1.1\r\n\r\n",
      "GET /other HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
      "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
  };
  for (const auto& request : notFound) {
    auto reply = http(port, request);
    EXPECT_EQ(reply.status, 404) << request.toStdString();
    EXPECT_TRUE(reply.body.isEmpty());
  }
}

// The status line of the answer to a request, read as soon as its head is complete.
int statusOf(int port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  socket.waitForConnected(5000);
  socket.write(request);
  QByteArray all;
  waitUntil([&] {
    socket.waitForReadyRead(10);
    all += socket.readAll();
    // An accepted upgrade answers 101 and leaves the connection open, so waiting for the close as
    // exchange() does would run into the time limit. The end of the head is enough for the status.
    return all.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
  });
  // 0 means that no HTTP/1.1 status line came back.
  return all.startsWith("HTTP/1.1 ") ? all.mid(9, 3).toInt() : 0;
}

TEST_F(SignalingServerTest, OriginsOfThisComputerOnlyForUpgradeAndInfo) {
  const QByteArray upgrade =
      "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  const QByteArray info = "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const QString own = QString::number(port);
  // A port other than the server's own shows that only the host of an origin is compared.
  const QString other = QString::number(port + 1000);
  QStringList accepted{QString(), "http://localhost:" + own, "http://127.0.0.1:" + other, "https://127.0.0.1:" + own,
                       "http://[::1]:" + other};
  for (const std::string& address : lumacast::thisComputer().addresses) {
    accepted << QStringLiteral("https://%1:%2").arg(QHostAddress(QString::fromStdString(address)).protocol() ==
                                                             QAbstractSocket::IPv6Protocol
                                                         ? "[" + QString::fromStdString(address) + "]"
                                                         : QString::fromStdString(address),
                                                     own);
  }
  const QStringList refused{"https://evil.example", "http://evil.example:" + own, "null", "file://",
                            "http://127.0.0.1.evil.example:" + own};
  const auto withOrigin = [](const QByteArray& head, const QString& origin) {
    // An empty origin adds no header line at all. The last line break ends the request head in
    // both cases.
    return head + (origin.isEmpty() ? QByteArray() : "Origin: " + origin.toUtf8() + "\r\n") + "\r\n";
  };
  for (const QString& origin : accepted) {
    EXPECT_EQ(statusOf(port, withOrigin(upgrade, origin)), 101) << origin.toStdString();
    EXPECT_EQ(http(port, withOrigin(info, origin)).status, 200) << origin.toStdString();
  }
  for (const QString& origin : refused) {
    for (const QByteArray& head : {upgrade, info}) {
      // http() can be used even for the upgrade request, because a refusal closes the connection.
      const auto reply = http(port, withOrigin(head, origin));
      EXPECT_EQ(reply.status, 403) << origin.toStdString();
      EXPECT_TRUE(reply.body.isEmpty());
      // Header names may come in any letter case, hence the conversion. Without such a header a
      // browser does not let the foreign page read the reply.
      EXPECT_FALSE(reply.headers.toLower().contains("access-control")) << origin.toStdString();
    }
  }
  // Two origins in one request are one too many.
  EXPECT_EQ(http(port, withOrigin(info, "http://localhost\r\nOrigin: https://evil.example")).status, 403);
  // The accepted upgrades never said hello, and a session starts only with an admitted hello.
  EXPECT_TRUE(sessions.empty());
}

TEST_F(SignalingServerTest, PlaceholderPageOverPlainAndTls) {
  // The TLS request also carries a query, which must not keep the path / from being recognised.
  for (const auto& reply : {http(port, "GET / HTTP/1.1\r\n\r\n"), https(port, "GET /?x=1 HTTP/1.1\r\n\r\n")}) {
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.headers.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(reply.headers.contains("Referrer-Policy: no-referrer"));
    EXPECT_TRUE(reply.body.contains("<title>Tavio</title>"));
  }
}

TEST_F(SignalingServerTest, PlainAndTlsShareOnePort) {
  auto plain = joined("plain");
  TestPhone secure;
  secure.trustOnly(testCertificate());
  ASSERT_TRUE(secure.open(port));
  auto welcome = secure.hello("secure", pin);
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["t"], "welcome");
  // The plain phone holds slot 0, so both kinds of connection draw from the same slots.
  EXPECT_EQ((*welcome)["slot"], 1);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(server->sessions().at(1)->hello().deviceId, "secure");

  const QByteArray expected = R"({"product":"Tavio","v":1,"name":"Desk Mac","id":"r-test","slotsFree":2})";
  EXPECT_EQ(http(port, "GET /info HTTP/1.1\r\n\r\n").body, expected);
  // Each round offers a single protocol version, so a failure with either one cannot be hidden by
  // falling back to the other.
  for (const auto protocol : {QSsl::TlsV1_2, QSsl::TlsV1_3}) {
    const auto reply = https(port, "GET /info HTTP/1.1\r\n\r\n", protocol);
    EXPECT_EQ(reply.status, 200) << protocol;
    EXPECT_EQ(reply.body, expected) << protocol;
    EXPECT_EQ(https(port, "GET /other HTTP/1.1\r\n\r\n", protocol).status, 404) << protocol;
  }

  // Both stay live side by side.
  plain->sendJson({{"t", "ping"}, {"ts", 1}});
  secure.sendJson({{"t", "ping"}, {"ts", 2}});
  EXPECT_EQ(plain->waitFor("pong").value()["ts"], 1);
  EXPECT_EQ(secure.waitFor("pong").value()["ts"], 2);
}

TEST_F(SignalingServerTest, ANewIdentityServesTheNextTlsConnections) {
  TestPhone before;
  before.trustOnly(testCertificate());
  // Opened now, but its hello is sent only after the identity has changed. Everything in between
  // has to fit into the hello timeout of 1000 ms.
  ASSERT_TRUE(before.open(port));

  lumacast::TlsIdentity fresh;
  fresh.keyPem = lumacast::makeEcKeyPem();
  fresh.certificatePem = lumacast::makeSelfSignedCertificatePem(fresh.keyPem, {"Tavio Desk Mac", {"127.0.0.1"}, {}},
                                                                std::time(nullptr), 397);
  server->setTlsIdentity(fresh);
  TestPhone old;
  old.trustOnly(testCertificate());
  // This client trusts only the earlier certificate, so the handshake must fail once the server
  // presents the new one.
  EXPECT_FALSE(old.open(port));
  TestPhone current;
  current.trustOnly(QSslCertificate(QByteArray::fromStdString(fresh.certificatePem), QSsl::Pem));
  ASSERT_TRUE(current.open(port));
  EXPECT_EQ((*current.hello("fresh", pin))["t"], "welcome");
  // The connection made before the change carries on.
  EXPECT_EQ((*before.hello("before", pin))["t"], "welcome");
}

TEST_F(SignalingServerTest, TlsWithoutAnIdentityIsDropped) {
  // SetUp has already started a server with an identity; it must be stopped before startServer
  // replaces it.
  await(server->stop());
  auto options = fastOptions();
  options.tls.reset();
  startServer(options);
  // Status 0 shows that no HTTP reply came over TLS, while the next line shows that plain requests
  // on the same port still work.
  EXPECT_EQ(https(port, "GET /info HTTP/1.1\r\n\r\n").status, 0);
  EXPECT_EQ(http(port, "GET /info HTTP/1.1\r\n\r\n").status, 200);
}

TEST_F(SignalingServerTest, WelcomeCarriesSessionSlotAndLimits) {
  auto p = phone();
  auto welcome = p->hello("dev-1", pin);
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["receiverName"], "Desk Mac");
  EXPECT_EQ((*welcome)["slot"], 0);
  EXPECT_EQ((*welcome)["limits"]["maxResolution"], "p2160");
  const std::string id = (*welcome)["sessionId"];
  EXPECT_EQ(id.size(), 12u);
  // npos means that no character falls outside the digits and lower-case letters.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]->slot(), 0);
  EXPECT_EQ(sessions[0]->transport(), lumacast::LinkTransport::usb);  // 127.0.0.1
  EXPECT_EQ(sessions[0]->hello().deviceId, "dev-1");
}

TEST_F(SignalingServerTest, RefusalsInOrderWithCloseCodes) {
  struct Case {
    int version;
    std::string pin;
    std::string reason;
  } cases[] = {
      {2, "000000", "versionMismatch"},  // version is checked before the PIN
      {2, "123456", "versionMismatch"},
      {1, "000000", "badPin"},
  };
  for (const auto& c : cases) {
    auto p = phone();
    auto answer = p->hello("x", c.pin, "Pixel", c.version);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (nlohmann::json{{"t", "reject"}, {"reason", c.reason}}));
    ASSERT_TRUE(p->waitClosed());
    // 1008 is the WebSocket code for a policy violation. The close reason repeats the one in the
    // reject message.
    EXPECT_EQ(p->closeCode(), 1008);
    EXPECT_EQ(p->closeReason().toStdString(), c.reason);
  }
  // Each refused hello is reported once and in order, so the third entry belongs to the wrong PIN
  // with the right version.
  ASSERT_EQ(rejects.size(), 3u);
  EXPECT_EQ(rejects[2].second, RejectReason::badPin);
  EXPECT_TRUE(sessions.empty());
}

TEST_F(SignalingServerTest, BusyAtFiveReplacementAndSlotReuse) {
  std::vector<std::unique_ptr<TestPhone>> phones;
  for (std::string id : {"a", "b", "c", "d"}) phones.push_back(joined(id));
  auto fifth = phone();
  // The PIN is right, so the four occupied slots are the only ground for refusal.
  auto answer = fifth->hello("e", pin);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["reason"], "busy");

  // "b" comes back on a new connection: it takes over slot 1 and the old session is told why.
  auto again = phone();
  auto welcome = again->hello("b", pin);
  ASSERT_TRUE(welcome && (*welcome)["t"] == "welcome");
  EXPECT_EQ((*welcome)["slot"], 1);
  auto bye = phones[1]->waitFor("bye");
  ASSERT_TRUE(bye);
  EXPECT_EQ(*bye, (nlohmann::json{{"t", "bye"}, {"reason", "replaced"}}));
  ASSERT_TRUE(phones[1]->waitClosed());
  EXPECT_EQ(phones[1]->closeCode(), 1000);
  // Still four, because the new session of b took the place of the old one and did not need a free
  // slot.
  EXPECT_EQ(server->sessions().size(), 4u);
  EXPECT_EQ(server->sessions().at(1)->hello().deviceId, "b");
  EXPECT_TRUE(server->sessions().at(1)->isOpen());

  // Slot 1 frees up: the next phone takes it; then with 0 free, 0 comes first.
  again->socket().close();
  // A slot becomes free only when the server has noticed the close. Without this wait, f could
  // still be told that the server is busy.
  ASSERT_TRUE(waitUntil([&] { return server->sessions().size() == 3; }));
  auto f = phone();
  EXPECT_EQ((*f->hello("f", pin))["slot"], 1);
  phones[0]->socket().close();
  phones[2]->socket().close();
  // Now a and c are gone and slots 0 and 2 are free, so g has to get the lower one.
  ASSERT_TRUE(waitUntil([&] { return server->sessions().size() == 2; }));
  auto g = phone();
  EXPECT_EQ((*g->hello("g", pin))["slot"], 0);
}

TEST_F(SignalingServerTest, HelloTimeoutAndLateHello) {
  auto silent = phone();
  ASSERT_TRUE(silent->waitClosed());
  EXPECT_EQ(silent->closeCode(), 1008);
  EXPECT_EQ(silent->closeReason(), "hello timeout");

  // Other messages and malformed frames before the hello neither count nor close.
  auto late = phone();
  late->sendJson({{"t", "ping"}, {"ts", 5}});
  late->sendText("{not json");
  late->sendText("[1,2]");
  // Gives the server time to handle the three frames and still leaves about 700 ms of the hello
  // timeout for the real hello.
  testsupport::pump(300ms);
  auto welcome = late->hello("late", pin);
  ASSERT_TRUE(welcome);
  EXPECT_EQ((*welcome)["t"], "welcome");
  testsupport::pump(1300ms);  // past the hello timeout
  // Some 1600 ms have passed since the connection opened, against a limit of 1000 ms, so the
  // accepted hello must have ended the timeout.
  EXPECT_FALSE(late->closed());
}

TEST_F(SignalingServerTest, KeepaliveRoundTripAndTimeout) {
  auto p = joined("k");
  // There is no round-trip time until the phone has answered a first ping.
  ASSERT_TRUE(waitUntil([&] { return sessions[0]->rttMs().has_value(); }));
  EXPECT_GE(*sessions[0]->rttMs(), 0.0);

  // Malformed frames after the hello are dropped without closing.
  p->sendText("{\"t\":\"offer\"}");
  // This is not JSON at all, while the offer above is valid JSON that lacks its sdp.
  p->sendText("garbage");
  // A ping from the phone is answered with its own time stamp.
  p->sendJson({{"t", "ping"}, {"ts", 777}});
  auto pong = p->waitFor("pong");
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["ts"], 777);
  EXPECT_FALSE(p->closed());

  // A phone that falls silent is closed with bye "timeout".
  p->answerPings = false;
  // Far more than the keepalive timeout of 2500 ms, so a slow machine does not fail the test.
  auto bye = p->waitFor("bye", 15000);
  ASSERT_TRUE(bye);
  EXPECT_EQ((*bye)["reason"], "timeout");
  ASSERT_TRUE(p->waitClosed());
  // A normal close with 1000, unlike the 1001 that follows unanswered protocol pings, shows that
  // the message keepalive ended the session.
  EXPECT_EQ(p->closeCode(), 1000);
  EXPECT_TRUE(waitUntil([&] { return server->sessions().empty(); }));
}

TEST_F(SignalingServerTest, UnansweredProtocolPingClosesWithGoingAway) {
  // A raw client hands ping frames to the test and sends no pong by itself, which is what this
  // test depends on.
  testsupport::RawWebSocket raw;
  ASSERT_TRUE(raw.open(port));
  raw.sendText(R"({"t":"hello","v":1,"pin":"123456","deviceId":"raw"})");
  bool sawPing = false;
  int code = -1;
  // Ends at the close frame or when no frame comes for 5000 ms. In the second case code stays at
  // -1 and the check below fails.
  while (auto frame = raw.next(5000)) {
    if (frame->opcode == 9) sawPing = true;  // never answered
    // Opcode 8 is a close frame, just as 9 above is a ping.
    if (frame->opcode == 8) {
      code = testsupport::closeCode(*frame);
      break;
    }
  }
  EXPECT_TRUE(sawPing);
  // Two missed pings take about 600 ms, so this close comes long before the keepalive timeout,
  // which would have given 1000.
  EXPECT_EQ(code, 1001);
}

TEST_F(SignalingServerTest, ByeFromPhoneIsPublishedThenAnswered) {
  auto p = joined("bye");
  ASSERT_EQ(sessions.size(), 1u);
  std::vector<std::string> seen;
  int doneCount = 0;
  // The slots are connected before the phone sends anything more, so seen holds every message
  // after the hello.
  QObject::connect(sessions[0].get(), &SenderSession::messages, server.get(),
                   [&](const lumacast::TavioMessage& m) { seen.push_back(lumacast::type(m)); });
  QObject::connect(sessions[0].get(), &SenderSession::done, server.get(), [&] { ++doneCount; });
  p->sendJson({{"t", "state"}});
  p->sendJson({{"t", "bye"}, {"reason", "user"}});
  auto bye = p->waitFor("bye");
  ASSERT_TRUE(bye);
  // The answering bye has no reason, even though the phone's own bye gave one.
  EXPECT_EQ(*bye, (nlohmann::json{{"t", "bye"}}));
  ASSERT_TRUE(waitUntil([&] { return doneCount == 1; }));
  // The bye is published like other messages and after the state sent before it, so listeners see
  // why the session ends.
  EXPECT_EQ(seen, (std::vector<std::string>{"state", "bye"}));
  EXPECT_FALSE(sessions[0]->isOpen());
}

TEST_F(SignalingServerTest, CloseTwiceSendsOneByeAndFiresDoneOnce) {
  auto p = joined("twice");
  int doneCount = 0;
  QObject::connect(sessions[0].get(), &SenderSession::done, server.get(), [&] { ++doneCount; });
  // Both closes begin before either is awaited, so the second meets one that is still under way.
  // Awaiting them in reverse order shows that neither depends on the other being awaited first.
  auto first = sessions[0]->close("kicked");
  auto second = sessions[0]->close("other");
  await(std::move(second));
  await(std::move(first));
  // A third close, after the session has ended, must also complete and fire nothing.
  await(sessions[0]->close());
  EXPECT_EQ(doneCount, 1);
  ASSERT_TRUE(p->waitClosed());
  int byes = 0;
  // The comparison adds 1 for each bye and 0 for every other message.
  for (const auto& m : p->received()) byes += m.value("t", "") == "bye";
  EXPECT_EQ(byes, 1);
  // The first reason wins; "other" from the second call never reaches the phone.
  EXPECT_EQ(p->waitFor("bye").value()["reason"], "kicked");
  // Sending after close does nothing.
  sessions[0]->send(lumacast::PingMessage{1});
}

TEST_F(SignalingServerTest, OversizedMessageIsRefusedByTheWebSocketLayer) {
  auto p = joined("big");
  // Two MiB in a single message: each x takes one byte in UTF-8.
  p->sendText(QString(2 * 1024 * 1024, QChar('x')));
  ASSERT_TRUE(p->waitClosed());
  // 1009 is the WebSocket code for a message that is too big.
  EXPECT_EQ(p->closeCode(), 1009);
}

TEST_F(SignalingServerTest, StopSaysShutdownAndFreesThePort) {
  auto a = joined("a");
  auto b = joined("b");
  await(server->stop());
  for (auto* p : {a.get(), b.get()}) {
    auto bye = p->waitFor("bye");
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["reason"], "shutdown");
  }
  EXPECT_TRUE(server->sessions().empty());
  QTcpServer again;
  // Listening on the same port succeeds only if the server has really given it up.
  EXPECT_TRUE(again.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)));
}

TEST_F(SignalingServerTest, PortSearchAndNoFreePort) {
  // Three ports no other server of this process searches: the first server takes the first, a
  // second moves up, and with the last one held too a third finds none.
  const testsupport::PortRange range = testsupport::ownPorts(3);
  auto options = fastOptions();
  options.firstPort = range.first;
  options.lastPort = range.last;
  // Hides the fixture's server within this test. Each call makes another one that searches the
  // same three ports.
  auto server = [&] {
    return std::make_unique<SignalingServer>([](auto&) { return Admission::trusted; },
                                             [](auto&) { return nlohmann::ordered_json::object(); }, "r", "n", options);
  };
  auto first = server();
  EXPECT_EQ(await(first->start()), range.first);
  auto second = server();
  // With a range of 5000 to 5002, the first server gets 5000 and the second 5001, and the blocker
  // below then takes 5002.
  EXPECT_EQ(await(second->start()), range.first + 1);

  QTcpServer blocker;
  ASSERT_TRUE(blocker.listen(QHostAddress::AnyIPv4, static_cast<quint16>(range.last)));
  auto full = server();
  try {
    await(full->start());
    // FAIL returns from the test and does not throw, so the handler below sees only the exception
    // that await passes on from start().
    FAIL() << "start should fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "No free port near " + std::to_string(range.first));
  }
  await(second->stop());
  await(first->stop());
}

TEST_F(SignalingServerTest, WrongPinsFromOneAddressAreThrottled) {
  // The PINs 000000 to 000004 are all wrong. These five attempts are enough for the address to be
  // throttled from the next hello on.
  for (int i = 0; i < 5; ++i) {
    auto p = phone();
    EXPECT_EQ((*p->hello("guess", "00000" + std::to_string(i)))["reason"], "badPin");
  }
  // The right PIN from the same address now waits too...
  auto right = phone();
  // The answer is the same as for a wrong PIN, so it does not give away that this one was right.
  EXPECT_EQ((*right->hello("guess", pin))["reason"], "badPin");
  // ...while another address is unaffected.
  testsupport::RawWebSocket other;
  // The client connects from a second loopback address, since the attempts are counted by the
  // address they come from and not by device id.
  ASSERT_TRUE(other.open(port, QStringLiteral("127.0.0.2")));
  other.sendText(R"({"t":"hello","v":1,"pin":"123456","deviceId":"other"})");
  auto welcome = other.nextText();
  ASSERT_TRUE(welcome);
  EXPECT_TRUE(welcome->contains("\"t\":\"welcome\""));
}

}  // namespace
