/*
 * Builds the receiver's parts in dependency order and then leaves the work to the controller. open
 * creates the store, tries to create the engine and gives both to the controller, which start and
 * quit drive as coroutines. start uses the controller unchecked, so open must come first.
 */
#include "tavio_app.h"

#include "log.h"
#include "toolkit/qt_texture_registry.h"

namespace tavio::app {

namespace {

TavioApp::Options defaultOptions() {
  TavioApp::Options options;
  options.engine.withLoopback = true;
  return options;
}

}  // namespace

TavioApp::TavioApp() : TavioApp(defaultOptions()) {}

TavioApp::TavioApp(Options options) : options_(std::move(options)) {}
TavioApp::~TavioApp() = default;

QCoro::Task<> TavioApp::run() {
  open();
  co_await start();
}

void TavioApp::open() {
  store_ = Store::open();
  ReceiverMedia media;
  media.native = &TavioNative::instance();
  try {
    engine_ = std::make_unique<lumacast::GstEngine>(options_.engine);
    media.engine = engine_.get();
    // Captures the raw engine pointer, so this factory may be called only while engine_ lives.
    media.renderer = [engine = engine_.get()] {
      return engine->createVideoRenderer(toolkit::QtTextureRegistry::instance());
    };
  } catch (const std::exception& e) {
    // Phones still connect and are controlled; their offers go unanswered.
    logLine(QStringLiteral("WebRTC engine unavailable: ") + QString::fromUtf8(e.what()));
  }
  controller_ = std::make_unique<ReceiverController>(*store_, options_.server, AdbBridge::Options{}, media);
}

QCoro::Task<> TavioApp::start() {
  try {
    co_await controller_->start();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("start failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

QCoro::Task<> TavioApp::quit() {
  // Before open there is no controller, and quitting then does nothing.
  if (controller_) co_await controller_->shutdown();
}

}  // namespace tavio::app
