// Turns SIGINT and SIGTERM into a Qt signal on the main loop (self-pipe), so the receiver can
// shut down in order instead of dying mid-write.
#pragma once

#include <QObject>

class QSocketNotifier;

class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  explicit SignalWatcher(QObject* parent = nullptr);
  ~SignalWatcher() override;

 Q_SIGNALS:
  void terminationRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};
