// The signalling server against real headless Chromium: a page from a foreign name (mapped to
// this computer, as in DNS rebinding) cannot open the WebSocket while the same page from a port of
// this computer can; and the placeholder page loads over TLS when the receiver's certificate is
// pinned by its public key, not when certificate errors are left to the browser.
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <ctime>

#include "event_loop.h"
#include "test_ports.h"
#include "lumacast_webrtc/signaling_server.h"

using namespace std::chrono_literals;
using lumacast::SignalingServer;
using testsupport::await;
using testsupport::waitUntil;

namespace {

constexpr char kProbePage[] = R"(<!doctype html><html><body><script>
const q = new URLSearchParams(location.search);
const ws = new WebSocket(`ws://127.0.0.1:${q.get('port')}/ws`);
let opened = false;
ws.onopen = () => {
  opened = true;
  ws.send(JSON.stringify({t: 'hello', v: 1, pin: q.get('pin'), deviceId: q.get('device'), name: 'Browser'}));
};
ws.onmessage = (e) => { const m = JSON.parse(e.data); if (m.t === 'welcome' || m.t === 'reject') fetch('/report?' + m.t); };
ws.onclose = () => { if (!opened) fetch('/report?refused'); };
</script></body></html>)";

// Serves the probe page and records what the page reports, on the test's own event loop.
class ProbeServer {
 public:
  ProbeServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  int port() const { return server_.serverPort(); }
  const QStringList& reports() const { return reports_; }

 private:
  void answer(QTcpSocket* socket) {
    const QByteArray head = socket->peek(8192);
    if (!head.contains("\r\n\r\n")) return;
    socket->readAll();
    const QByteArray target = head.split(' ').value(1);
    QByteArray body;
    if (target.startsWith("/report?")) {
      reports_ << QString::fromUtf8(target.mid(8));
    } else {
      body = kProbePage;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QStringList reports_;
};

QStringList chromiumArguments(const QTemporaryDir& profile) {
  return {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-background-networking"),
          QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
          QStringLiteral("--user-data-dir=") + profile.path()};
}

class BrowserOriginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumacast::SignalingOptions options;
    options.firstPort = testsupport::serverPorts().first;
    options.lastPort = testsupport::serverPorts().last;
    identity_.keyPem = lumacast::makeEcKeyPem();
    identity_.certificatePem = lumacast::makeSelfSignedCertificatePem(
        identity_.keyPem, {"Tavio Browser Test", {"127.0.0.1"}, {"localhost"}}, std::time(nullptr), 397);
    options.tls = identity_;
    server_ = std::make_unique<SignalingServer>(
        [](const lumacast::HelloMessage& h) {
          return h.pin == "135790" ? SignalingServer::Admission::pinMatches : SignalingServer::Admission::refused;
        },
        [](const lumacast::HelloMessage&) { return nlohmann::ordered_json::object(); }, "r-browser", "Desk", options);
    port_ = await(server_->start());
  }
  void TearDown() override { await(server_->stop()); }

  // Loads the probe page from `pageHost` in Chromium and returns what it reported.
  QString probeFrom(const QString& pageHost, const QStringList& extra = {}) {
    ProbeServer probe;
    QTemporaryDir profile;
    QProcess chromium;
    chromium.setStandardOutputFile(QProcess::nullDevice());
    chromium.setStandardErrorFile(QProcess::nullDevice());
    const QString url = QStringLiteral("http://%1:%2/probe.html?port=%3&pin=135790&device=%4")
                            .arg(pageHost)
                            .arg(probe.port())
                            .arg(port_)
                            .arg(pageHost);
    chromium.start(QStringLiteral("chromium"), chromiumArguments(profile) + extra + QStringList{url});
    waitUntil([&] { return !probe.reports().isEmpty(); }, 60s);
    chromium.kill();
    chromium.waitForFinished(5000);
    return probe.reports().value(0);
  }

  // The DOM Chromium ends up with after loading the receiver's own https page.
  QString dumpDom(const QStringList& extra) {
    QTemporaryDir profile;
    QProcess chromium;
    chromium.setStandardErrorFile(QProcess::nullDevice());
    chromium.start(QStringLiteral("chromium"), chromiumArguments(profile) + extra +
                                                   QStringList{QStringLiteral("--dump-dom"),
                                                               QStringLiteral("https://127.0.0.1:%1/").arg(port_)});
    waitUntil([&] { return chromium.state() == QProcess::NotRunning; }, 60s);
    return QString::fromUtf8(chromium.readAllStandardOutput());
  }

  lumacast::TlsIdentity identity_;
  std::unique_ptr<SignalingServer> server_;
  int port_ = 0;
};

TEST_F(BrowserOriginTest, ForeignPageIsRefusedLocalPageConnects) {
  const QString foreign = probeFrom(QStringLiteral("evil.example"),
                                    {QStringLiteral("--host-resolver-rules=MAP evil.example 127.0.0.1")});
  EXPECT_EQ(foreign.toStdString(), "refused");
  EXPECT_TRUE(server_->sessions().empty());

  EXPECT_EQ(probeFrom(QStringLiteral("127.0.0.1")).toStdString(), "welcome");
  ASSERT_TRUE(waitUntil([&] { return !server_->sessions().empty(); }));
  EXPECT_EQ(server_->sessions().begin()->second->hello().deviceId, "127.0.0.1");
}

TEST_F(BrowserOriginTest, HttpsPageWithTheCertificatePinnedByItsKey) {
  const auto facts = lumacast::readCertificate(identity_.certificatePem);
  ASSERT_TRUE(facts);
  const QString pinned =
      dumpDom({QStringLiteral("--ignore-certificate-errors-spki-list=") + QString::fromStdString(facts->spkiSha256Base64)});
  EXPECT_TRUE(pinned.contains("This is the Tavio receiver.")) << pinned.toStdString();

  // Another key's hash does not let the page through.
  const auto other = lumacast::readCertificate(lumacast::makeSelfSignedCertificatePem(
      lumacast::makeEcKeyPem(), {"Other", {"127.0.0.1"}, {}}, std::time(nullptr), 30));
  ASSERT_TRUE(other);
  const QString refused =
      dumpDom({QStringLiteral("--ignore-certificate-errors-spki-list=") + QString::fromStdString(other->spkiSha256Base64)});
  EXPECT_FALSE(refused.contains("This is the Tavio receiver."));
}

}  // namespace
