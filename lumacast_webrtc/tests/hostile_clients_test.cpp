// The live signalling server against hostile WebSocket clients (malformed and fragmented frames,
// an oversized fragmented message, 200 clients that never say hello, slow handshakes, resets)
// and hostile TLS clients (a stalled handshake, garbage after a ClientHello, a 2 MB ClientHello,
// a reset mid-handshake, silence after the handshake), all at once. Afterwards real phones over
// ws:// and wss:// are still welcomed and no socket is left behind.
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

#include <ctime>

#include <gtest/gtest.h>

#include "event_loop.h"
#include "lumacast_webrtc/signaling_server.h"
#include "test_phone.h"
#include "test_ports.h"

using namespace std::chrono_literals;
using lumacast::SignalingServer;
using testsupport::await;
using testsupport::waitUntil;

namespace {

int openSockets() {
  int count = 0;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& entry : fds.entryList(QDir::Files | QDir::System)) {
    count += QFile::symLinkTarget(fds.filePath(entry)).contains(QStringLiteral("socket:"));
  }
  return count;
}

TEST(HostileClientsTest, ServerSurvivesThemAndStillWelcomesAPhone) {
  lumacast::SignalingOptions options;
  options.firstPort = testsupport::serverPorts().first;
  options.lastPort = testsupport::serverPorts().last;
  options.helloTimeout = 2000ms;
  options.closeGrace = 500ms;
  lumacast::TlsIdentity identity;
  identity.keyPem = lumacast::makeEcKeyPem();
  identity.certificatePem =
      lumacast::makeSelfSignedCertificatePem(identity.keyPem, {"Tavio Desk", {"127.0.0.1"}, {}}, std::time(nullptr), 30);
  options.tls = identity;
  QTemporaryFile certificate;
  ASSERT_TRUE(certificate.open());
  certificate.write(QByteArray::fromStdString(identity.certificatePem));
  certificate.close();
  const std::string pin = "246810";
  SignalingServer server(
      [&](const lumacast::HelloMessage& h) {
        return h.pin == pin ? SignalingServer::Admission::pinMatches : SignalingServer::Admission::refused;
      },
      [](const lumacast::HelloMessage&) { return nlohmann::ordered_json::object(); }, "r-hostile", "Desk", options);
  const int port = await(server.start());
  const int before = openSockets();

  QProcess clients;
  clients.setProcessChannelMode(QProcess::MergedChannels);
  clients.start(QStringLiteral(TAVIO_PYTHON),
                {QStringLiteral(HOSTILE_CLIENTS_SCRIPT), QString::number(port), QString::fromStdString(pin),
                 certificate.fileName()});
  ASSERT_TRUE(clients.waitForStarted());
  ASSERT_TRUE(waitUntil([&] { return clients.state() == QProcess::NotRunning; }, 180s));
  const QString report = QString::fromUtf8(clients.readAll());
  EXPECT_EQ(clients.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(clients.exitCode(), 0) << report.toStdString();

  // Every hostile connection is gone once the server has noticed.
  EXPECT_TRUE(waitUntil([&] { return openSockets() <= before; }, 30s))
      << openSockets() << " sockets, " << before << " before";
  EXPECT_TRUE(waitUntil([&] { return server.sessions().empty(); }, 30s));

  testsupport::TestPhone phone;
  ASSERT_TRUE(phone.open(port));
  const auto answer = phone.hello("real-phone", pin);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["t"], "welcome");
  testsupport::TestPhone secure;
  secure.trustOnly(QSslCertificate(QByteArray::fromStdString(identity.certificatePem), QSsl::Pem));
  ASSERT_TRUE(secure.open(port));
  const auto secureAnswer = secure.hello("real-secure-phone", pin);
  ASSERT_TRUE(secureAnswer);
  EXPECT_EQ((*secureAnswer)["t"], "welcome");
  await(server.stop());
}

}  // namespace
