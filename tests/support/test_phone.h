// A phone as the signalling server sees it: a real WebSocket client that records what it gets.
#pragma once

#include <QObject>
#include <QSslCertificate>
#include <QStringList>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <optional>

namespace testsupport {

class TestPhone : public QObject {
  Q_OBJECT

 public:
  explicit TestPhone(QObject* parent = nullptr);

  // Connects to ws://127.0.0.1:port/ws and waits for the upgrade.
  bool open(int port, const QString& path = QStringLiteral("/ws"));
  // Later opens use wss:// and accept only this certificate (checked, host name included).
  void trustOnly(const QSslCertificate& certificate);
  void sendText(const QString& text);
  void sendJson(const nlohmann::ordered_json& message);
  // Sends a v1 hello; returns once a welcome or reject arrived (or the limit passed).
  std::optional<nlohmann::json> hello(const std::string& deviceId, const std::string& pin,
                                      const std::string& name = "Phone", int version = 1);
  // Waits for the next message of this type ("t"), skipping others.
  std::optional<nlohmann::json> waitFor(const std::string& type, int timeoutMs = 10000);
  bool waitClosed(int timeoutMs = 15000);

  QWebSocket& socket() { return socket_; }
  bool connected() const { return connected_; }
  bool closed() const { return closed_; }
  int closeCode() const { return closeCode_; }
  QString closeReason() const { return closeReason_; }
  const QList<nlohmann::json>& received() const { return received_; }
  // Stop answering the server's keepalive pings (protocol pongs stay automatic).
  bool answerPings = true;

 private:
  QWebSocket socket_;
  QList<nlohmann::json> received_;
  qsizetype consumed_ = 0;
  bool secure_ = false;
  bool connected_ = false;
  bool closed_ = false;
  int closeCode_ = -1;
  QString closeReason_;
};

}  // namespace testsupport
