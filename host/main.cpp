// The tavio executable: starts Qt, loads and registers the native plug-in, hands over to the app
// and stops it in order on SIGINT/SIGTERM.
#include <QDir>
#include <QGuiApplication>

#include <csignal>
#include <cstdlib>

#include "log.h"
#include "signal_watcher.h"
#include "tavio_app.h"
#include "toolkit/plugin_loader.h"
#include "toolkit/qt_plugin_registrar.h"

namespace {

// The native plug-in lives in lib/tavio/ next to bin/. Without it the app still runs: its channel
// calls then complete with their absent results.
void registerNativePlugin(toolkit::PluginRegistrar& registrar) {
  const QString path =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tavio/libtavio_native.so"));
  std::string error;
  if (!toolkit::loadPlugin(path.toStdString(), "TavioNativePluginRegisterWithRegistrar", registrar, &error)) {
    tavio::app::logLine(QStringLiteral("native plug-in not loaded: ") + QString::fromStdString(error));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Writes to sockets whose peer has gone must fail with an error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Without a display the receiver still serves phones.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QGuiApplication application(argc, argv);
  QGuiApplication::setOrganizationName(QStringLiteral("Tavio"));
  QGuiApplication::setApplicationName(QStringLiteral("Tavio"));
  QGuiApplication::setQuitOnLastWindowClosed(false);

  // Plug-ins end with the registrar, after the app and before the Qt application.
  toolkit::QtPluginRegistrar registrar(toolkit::QtMessenger::instance(), toolkit::QtTextureRegistry::instance());
  registerNativePlugin(registrar);

  tavio::app::TavioApp app;
  SignalWatcher signalWatcher;
  bool quitting = false;
  QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &app, [&] {
    if (quitting) std::_Exit(1);  // a second Ctrl-C does not wait
    quitting = true;
    tavio::app::logLine(QStringLiteral("shutting down"));
    app.quit().then([] { QCoreApplication::quit(); });
  });
  auto running = app.run();
  return application.exec();
}
