// The receiver's one orderly shutdown (phones told "bye", a recording finished, the camera
// stopped). Whatever asks first (the window's close button, the tray's Quit, SIGINT or SIGTERM)
// starts it; when it has run, `finished` is emitted and the executable ends its event loop. Every
// later request only says that the shutdown is under way: a second click on the close button must
// not cut a recording short. (Only a terminal may insist; SignalWatcher handles that.)
// Main thread.
#pragma once

#include <QObject>

#include <functional>

#include <qcoro/qcorotask.h>

namespace tavio::host {

class OrderlyQuit : public QObject {
  Q_OBJECT

 public:
  explicit OrderlyQuit(std::function<QCoro::Task<>()> shutdown, QObject* parent = nullptr);

  void request();
  bool underWay() const { return underWay_; }

 Q_SIGNALS:
  // Once, after the shutdown has ended (also when it failed: the process must still end).
  void finished();

 private:
  QCoro::Task<> run();

  std::function<QCoro::Task<>()> shutdown_;
  bool underWay_ = false;
};

}  // namespace tavio::host
