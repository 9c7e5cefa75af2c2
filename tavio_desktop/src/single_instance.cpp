#include "single_instance.h"

#include <QLocalSocket>

#include <algorithm>
#include <string>

#include "tavio/camera/runtime_dir.h"

namespace tavio::app {

namespace {

constexpr int kAnswerMs = 3000;
// "show", then a space and the activation token when the start has one.
const QByteArray kShow = "show";
const QByteArray kShown = "shown\n";

}  // namespace

SingleInstance::SingleInstance(QString path) : path_(std::move(path)) {
  // No access options: with them Qt moves a fresh socket over an existing one, and a second
  // receiver would take the socket from the first. The runtime directory is private anyway.
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) return;
        const QByteArray line = socket->readLine().trimmed();
        if (line == kShow || line.startsWith(kShow + ' ')) {
          Q_EMIT showRequested(line.mid(kShow.size()).trimmed());
          socket->write(kShown);
        }
        socket->disconnectFromServer();
      });
    }
  });
}

QString SingleInstance::defaultPath() {
  std::string dir;
  std::string error;
  if (!tavio::camera::runtimeDirectory(&dir, &error)) return {};
  return QString::fromStdString(dir) + QStringLiteral("/tavio.sock");
}

bool SingleInstance::askRunning(const QByteArray& activationToken) {
  if (path_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(kAnswerMs)) return false;
  // A token is one printable word; anything else is not passed on.
  const bool usable = !activationToken.isEmpty() && activationToken.size() < 1024 &&
                      std::all_of(activationToken.begin(), activationToken.end(), [](char c) { return c > ' ' && c < 127; });
  socket.write(usable ? kShow + ' ' + activationToken + '\n' : kShow + '\n');
  if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kAnswerMs)) return false;
  }
  return socket.readLine() == kShown;
}

bool SingleInstance::listen(QString* error) {
  if (path_.isEmpty()) {
    *error = QStringLiteral("no runtime directory: XDG_RUNTIME_DIR is not set");
    return false;
  }
  if (server_.listen(path_)) return true;
  if (server_.serverError() == QAbstractSocket::AddressInUseError) {
    // Nobody answered there a moment ago: a receiver that crashed left its socket behind.
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(kAnswerMs)) {
      *error = QStringLiteral("another receiver started at the same time");
      return false;
    }
    QLocalServer::removeServer(path_);
    if (server_.listen(path_)) return true;
  }
  *error = server_.errorString();
  return false;
}

}  // namespace tavio::app
