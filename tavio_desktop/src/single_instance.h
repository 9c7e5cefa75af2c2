// One receiver per user: the first `tavio` listens on a local socket in the user's runtime
// directory; a later start finds it there, asks it to show its window and leaves. Main thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace tavio::app {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The socket lives at `path`; the default is <runtime dir>/tavio.sock.
  explicit SingleInstance(QString path = defaultPath());

  // True when a receiver already answers on the socket; it has been asked to show its window,
  // with the desktop's activation token of this start when there is one (Wayland's
  // xdg-activation lets only a window with a fresh token come forward).
  bool askRunning(const QByteArray& activationToken = {});
  // Takes the socket (a stale one left by a crashed receiver is removed). False with a message
  // when it cannot, or when another receiver took it first.
  bool listen(QString* error);

  // The runtime directory's socket path; empty when there is no runtime directory.
  static QString defaultPath();

 Q_SIGNALS:
  // Another start asked to see this receiver; the token is empty when it had none.
  void showRequested(const QByteArray& activationToken);

 private:
  QString path_;
  QLocalServer server_;
};

}  // namespace tavio::app
