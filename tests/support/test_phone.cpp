/*
 * Drives a WebSocket client from a test by blocking on waitUntil while socket signals fill in the
 * state. Incoming text is parsed and appended to received_, and the waiting methods search that
 * list. hello looks only at messages that arrive after its own, while waitFor moves a cursor,
 * consumed_, that persists between calls. The connected and closed flags are set once and never
 * reset.
 */
#include "test_phone.h"

#include "event_loop.h"

#include <QSslConfiguration>

namespace testsupport {

TestPhone::TestPhone(QObject* parent) : QObject(parent) {
  connect(&socket_, &QWebSocket::connected, this, [this] { connected_ = true; });
  connect(&socket_, &QWebSocket::disconnected, this, [this] {
    closed_ = true;
    closeCode_ = socket_.closeCode();
    closeReason_ = socket_.closeReason();
  });
  connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
    // With exceptions off, malformed text yields a discarded value, which is still recorded; hence
    // the is_object checks before reading a field.
    auto message = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (answerPings && message.is_object() && message.value("t", "") == "ping") {
      socket_.sendTextMessage(QString::fromStdString(nlohmann::json{{"t", "pong"}, {"ts", message["ts"]}}.dump()));
    }
    received_.push_back(std::move(message));
  });
}

void TestPhone::trustOnly(const QSslCertificate& certificate) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // Replaces the default authorities, so a certificate the system trusts is not accepted here.
  tls.setCaCertificates({certificate});
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket_.setSslConfiguration(tls);
  secure_ = true;
}

bool TestPhone::open(int port, const QString& path) {
  const QString scheme = secure_ ? QStringLiteral("wss") : QStringLiteral("ws");
  socket_.open(QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path)));
  // Either signal ends the wait, so a connection that closes early returns false before the limit.
  return waitUntil([this] { return connected_ || closed_; }) && connected_;
}

void TestPhone::sendText(const QString& text) { socket_.sendTextMessage(text); }

void TestPhone::sendJson(const nlohmann::ordered_json& message) { sendText(QString::fromStdString(message.dump())); }

std::optional<nlohmann::json> TestPhone::hello(const std::string& deviceId, const std::string& pin,
                                               const std::string& name, int version) {
  sendJson({{"t", "hello"}, {"v", version}, {"pin", pin}, {"deviceId", deviceId}, {"name", name}});
  // Skips answers to an earlier hello. consumed_ stays put, so waitFor can still return the same
  // welcome.
  const qsizetype start = received_.size();
  std::optional<nlohmann::json> answer;
  waitUntil([&] {
    for (qsizetype i = start; i < received_.size(); ++i) {
      const std::string t = received_[i].value("t", "");
      if (t == "welcome" || t == "reject") {
        answer = received_[i];
        return true;
      }
    }
    return closed_;
  });
  return answer;
}

std::optional<nlohmann::json> TestPhone::waitFor(const std::string& type, int timeoutMs) {
  std::optional<nlohmann::json> found;
  waitUntil(
      [&] {
        // Skipped messages are gone for later calls: with "a", "b" received, waiting for "b"
        // leaves consumed_ at 2, and "a" is no longer found.
        for (; consumed_ < received_.size(); ++consumed_) {
          if (received_[consumed_].is_object() && received_[consumed_].value("t", "") == type) {
            found = received_[consumed_++];
            return true;
          }
        }
        return false;
      },
      std::chrono::milliseconds(timeoutMs));
  return found;
}

bool TestPhone::waitClosed(int timeoutMs) {
  return waitUntil([this] { return closed_; }, std::chrono::milliseconds(timeoutMs));
}

}  // namespace testsupport
