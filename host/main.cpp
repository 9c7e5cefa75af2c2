// The tavio executable: starts Qt, loads and registers the native plug-in, hands over to the app
// and stops it in order on SIGINT/SIGTERM. The WebRTC engine library is linked, so its frame-sink
// entry point is globally visible to the plug-in.
#include <QGuiApplication>

#include <csignal>
#include <cstdlib>

#include "native_plugin.h"
#include "signal_watcher.h"
#include "tavio_app.h"
#include "toolkit/qt_plugin_registrar.h"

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
  tavio::host::registerNativePlugin(registrar);

  tavio::app::TavioApp app;
  SignalWatcher signalWatcher;
  bool quitting = false;
  QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &app, [&] {
    if (quitting) std::_Exit(1);  // a second Ctrl-C does not wait
    quitting = true;
    qCInfo(tavio::host::lcHost).noquote() << "tavio: shutting down";
    app.quit().then([] { QCoreApplication::quit(); });
  });
  auto running = app.run();
  return application.exec();
}
