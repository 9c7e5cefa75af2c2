#include "tavio_app.h"

#include "log.h"

namespace tavio::app {

TavioApp::TavioApp() = default;
TavioApp::~TavioApp() = default;

QCoro::Task<> TavioApp::run() {
  store_ = Store::open();
  controller_ = std::make_unique<ReceiverController>(*store_);
  // The window, tray and interface come up here once they exist; the app runs headless until then.
  try {
    co_await controller_->start();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("start failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

QCoro::Task<> TavioApp::quit() {
  if (controller_) co_await controller_->shutdown();
}

}  // namespace tavio::app
