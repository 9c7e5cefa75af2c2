// A bare WebSocket client over QTcpSocket: chooses its own source address and never answers
// protocol pings by itself, which a QWebSocket always does.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <optional>

namespace testsupport {

class RawWebSocket {
 public:
  struct Frame {
    int opcode = 0;
    QByteArray payload;
  };

  // Connects from `localAddress` to 127.0.0.1:port and completes the upgrade of "/ws".
  bool open(int port, const QString& localAddress = QStringLiteral("127.0.0.1"));
  void sendText(const QByteArray& text);
  // Next frame within the limit, or nothing.
  std::optional<Frame> next(int timeoutMs = 10000);
  // Next text frame whose JSON "t" equals type, skipping others.
  std::optional<QByteArray> nextText(int timeoutMs = 10000);
  bool disconnected() const { return socket_.state() == QAbstractSocket::UnconnectedState; }

 private:
  std::optional<Frame> parseOne();
  QTcpSocket socket_;
  QByteArray buffer_;
};

// The close code in a close frame's payload, or -1.
int closeCode(const RawWebSocket::Frame& frame);

}  // namespace testsupport
