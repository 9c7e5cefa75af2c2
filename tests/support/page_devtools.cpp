/*
 * Finds a page of a running Chromium through its DevTools endpoint and evaluates JavaScript in it
 * over a WebSocket. connect() has to succeed first, since evaluate() sends on the socket it
 * opened. Both wait by running the Qt event loop, so other handlers can run in the meantime.
 */
#include "page_devtools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include "event_loop.h"

namespace {

// The body of GET `path` from the DevTools HTTP endpoint on loopback.
QByteArray httpGet(int port, const QByteArray& path) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!socket.waitForConnected(5000)) return {};
  // "Connection: close" makes the server hang up after the body, which ends the read loop below
  // without sitting out its timeout.
  socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  QByteArray reply;
  while (socket.waitForReadyRead(5000)) reply += socket.readAll();
  const qsizetype body = reply.indexOf("\r\n\r\n");
  return body < 0 ? QByteArray() : reply.mid(body + 4);
}

}  // namespace

bool PageDevTools::connect(const QString& profileDir, std::chrono::milliseconds limit) {
  QString pageSocket;
  const bool found = testsupport::waitUntil(
      [&] {
        // Chromium writes this file, port first, once the endpoint listens. Until then each failed
        // step returns false and the whole lookup is tried again.
        QFile active(profileDir + QStringLiteral("/DevToolsActivePort"));
        if (!active.open(QIODevice::ReadOnly)) return false;
        const int port = active.readLine().trimmed().toInt();
        if (port <= 0) return false;
        for (const QJsonValue& target : QJsonDocument::fromJson(httpGet(port, "/json/list")).array()) {
          if (target[QStringLiteral("type")] == QStringLiteral("page")) {
            pageSocket = QStringLiteral("ws://127.0.0.1:%1/devtools/page/%2").arg(port).arg(target[QStringLiteral("id")].toString());
            return true;
          }
        }
        return false;
      },
      limit);
  if (!found) return false;
  socket_.open(QUrl(pageSocket));
  // The limit starts afresh for this second wait.
  return testsupport::waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, limit);
}

std::optional<QJsonValue> PageDevTools::evaluate(const QString& expression, std::chrono::milliseconds limit) {
  const int id = nextId_++;
  std::optional<QJsonObject> reply;
  const auto connection = QObject::connect(&socket_, &QWebSocket::textMessageReceived, [&](const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    // A late answer to an earlier call that timed out carries another id and is passed over.
    if (message[QStringLiteral("id")].toInt() == id) reply = message;
  });
  // A promise is awaited and its settled value returned, as plain JSON instead of a handle to an
  // object in the page.
  const QJsonObject params{{QStringLiteral("expression"), expression},
                           {QStringLiteral("awaitPromise"), true},
                           {QStringLiteral("returnByValue"), true}};
  const QJsonObject call{{QStringLiteral("id"), id}, {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                         {QStringLiteral("params"), params}};
  socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
  testsupport::waitUntil([&] { return reply.has_value(); }, limit);
  // The handler writes to locals of this call, so it must be gone before the function returns,
  // also after a timeout.
  QObject::disconnect(connection);
  if (!reply) return std::nullopt;
  const QJsonObject result = (*reply)[QStringLiteral("result")].toObject();
  if (result.contains(QStringLiteral("exceptionDetails"))) return std::nullopt;
  return result[QStringLiteral("result")].toObject()[QStringLiteral("value")];
}
