// Turns SIGINT and SIGTERM into a Qt signal on the main loop (self-pipe), once per signal, so the
// receiver can shut down in order instead of dying mid-write. A terminal may still insist: the
// third signal ends the process at once, from the handler itself and saying so on stderr, so that
// it works even while the main loop is stuck or already gone.
// One at a time, made and destroyed on the main thread; in force while it lives.
#pragma once

#include <QObject>

class QSocketNotifier;

class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  // The signal that ends the process without waiting for the shutdown.
  static constexpr int kForcingSignal = 3;

  explicit SignalWatcher(QObject* parent = nullptr);
  ~SignalWatcher() override;

 Q_SIGNALS:
  void terminationRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};
