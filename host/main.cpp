// The tavio executable: starts Qt, hands over to the app and stops it in order on SIGINT/SIGTERM.
#include <QGuiApplication>

#include <csignal>
#include <cstdlib>

#include "log.h"
#include "signal_watcher.h"
#include "tavio_app.h"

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
