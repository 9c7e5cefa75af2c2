// The app's entry: opens the settings, creates the WebRTC engine and the receiver controller and
// starts it. The host executable creates one TavioApp once Qt runs and asks it to quit on the
// way out.
#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

#include "lumacast_engine/gst_engine.h"
#include "receiver_controller.h"
#include "store.h"

namespace tavio::app {

class TavioApp : public QObject {
  Q_OBJECT

 public:
  struct Options {
    lumacast::GstEngine::Options engine;
    lumacast::SignalingOptions server;
  };

  // Gathers ICE candidates on every interface, loopback included.
  TavioApp();
  explicit TavioApp(Options options);
  ~TavioApp() override;

  // Opens the settings and creates the engine and the controller, so that an interface can be
  // put in front of the controller before it starts.
  void open();
  // Starts the controller; a failure is logged and the process keeps running.
  QCoro::Task<> start();
  // open, then start.
  QCoro::Task<> run();
  // Orderly stop: phones are told the receiver is shutting down.
  QCoro::Task<> quit();

  ReceiverController* controller() const { return controller_.get(); }

 private:
  Options options_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<lumacast::GstEngine> engine_;
  std::unique_ptr<ReceiverController> controller_;
};

}  // namespace tavio::app
