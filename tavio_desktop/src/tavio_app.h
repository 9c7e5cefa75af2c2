// The app's entry: opens the settings, creates the receiver controller and starts it. The host
// executable creates one TavioApp once Qt runs and asks it to quit on the way out.
#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

#include "receiver_controller.h"
#include "store.h"

namespace tavio::app {

class TavioApp : public QObject {
  Q_OBJECT

 public:
  TavioApp();
  ~TavioApp() override;

  // The start-up sequence; a failed step is logged and ends it, the process keeps running.
  QCoro::Task<> run();
  // Orderly stop: phones are told the receiver is shutting down.
  QCoro::Task<> quit();

  ReceiverController* controller() const { return controller_.get(); }

 private:
  std::unique_ptr<Store> store_;
  std::unique_ptr<ReceiverController> controller_;
};

}  // namespace tavio::app
