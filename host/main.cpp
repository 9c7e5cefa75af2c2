// The tavio executable: starts Qt, loads and registers the native plug-in and hands over to the
// app. On a desktop it opens the window and the tray; without a display, or with --headless, the
// terminal is the interface. A second start shows the running receiver's window and leaves.
#include <QApplication>
#include <QIcon>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "app_paths.h"
#include "command_line.h"
#include "desktop_window.h"
#include "lumacast_ui/theme.h"
#include "native_plugin.h"
#include "orderly_quit.h"
#include "signal_watcher.h"
#include "single_instance.h"
#include "tavio_app.h"
#include "tavio_tray.h"
#include "tavio_version.h"
#include "terminal_interface.h"
#include "wayland_seat.h"
#include "toolkit/qt_plugin_registrar.h"

// The window's QML modules are linked in statically.
Q_IMPORT_QML_PLUGIN(Lumacast_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tavio_DesktopPlugin)

namespace {

// True when OpenGL is drawn by the CPU (Mesa's llvmpipe or softpipe): Qt Quick then redraws the
// whole window for every frame of the live picture, about a third of a core at 30 fps here,
// while its software renderer repaints only what changed.
bool openGlIsSoftware() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return false;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QByteArray renderer = name ? QByteArray(name).toLower() : QByteArray();
  context.doneCurrent();
  return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("software rasterizer");
}

bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  // Frame-sized blocks get pages of their own, handed back when freed. glibc otherwise raises this
  // threshold to the largest block freed so far, and a phone's decoded frames then land in heaps
  // that stay resident after it leaves. Few blocks are this big (a couple a second), so the
  // system calls cost nothing to speak of. Set before any thread starts.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // Writes to sockets whose peer has gone must fail with an error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  const tavio::host::CommandLine command = tavio::host::parseCommandLine(argc, argv);
  if (command.exitCode) {
    std::fputs(command.output.toUtf8().constData(), *command.exitCode == 0 ? stdout : stderr);
    return *command.exitCode;
  }
  const bool headless = command.headless || !hasDisplay();
  if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  const bool inputMethodChosen = !headless && tavio::host::avoidSeatlessTextInput();
  QApplication application(argc, argv);
  if (inputMethodChosen) tavio::host::undoInputMethodChoice();
  QApplication::setOrganizationName(QStringLiteral("Tavio"));
  QApplication::setApplicationName(QStringLiteral("Tavio"));
  QApplication::setApplicationVersion(QLatin1String(tavio::kVersion));
  // Also the window's Wayland app id, which desktops match to the desktop entry of this name.
  QApplication::setDesktopFileName(QStringLiteral("app.tavio.desktop"));
  QApplication::setQuitOnLastWindowClosed(false);

  tavio::app::SingleInstance instance;
  if (instance.askRunning(qgetenv("XDG_ACTIVATION_TOKEN"))) {
    std::puts("Tavio is already running; its window has been brought to the front.");
    return 0;
  }
  QString error;
  if (!instance.listen(&error)) {
    // The receiver still works; a later start may then open a second one.
    qCWarning(tavio::host::lcHost).noquote() << "cannot guard against a second start:" << error;
  }

  // Declared before the app and the plug-ins, so that SIGINT and SIGTERM stay caught while they
  // end (a recording is finished there) and only the third one cuts that short.
  SignalWatcher signalWatcher;

  // Plug-ins end with the registrar, after the app and before the Qt application.
  toolkit::QtPluginRegistrar registrar(toolkit::QtMessenger::instance(), toolkit::QtTextureRegistry::instance());
  tavio::host::registerNativePlugin(registrar);

  tavio::app::TavioApp app;
  app.open();
  tavio::host::OrderlyQuit orderlyQuit([&app] { return app.quit(); });
  QObject::connect(&orderlyQuit, &tavio::host::OrderlyQuit::finished, &application, &QCoreApplication::quit);
  const auto quit = [&orderlyQuit] { orderlyQuit.request(); };

  std::unique_ptr<tavio::app::TerminalInterface> terminal;
  std::unique_ptr<tavio::app::DesktopWindow> window;
  std::unique_ptr<tavio::app::TavioTray> tray;
  if (!headless) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && openGlIsSoftware()) {
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    lumacast::applyTavioTheme(application);
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("tavio"), QIcon(tavio::app::sharePath(QStringLiteral("icons/hicolor/scalable/apps/tavio.svg")))));
    window = std::make_unique<tavio::app::DesktopWindow>(*app.controller());
    if (!window->loaded()) window.reset();
  }
  if (window) {
    tray = std::make_unique<tavio::app::TavioTray>(
        *app.controller(),
        tavio::app::TavioTray::Window{[&] { window->raise(); }, [&] { window->hide(); }}, quit);
    tray->init();
    if (command.minimized && !tray->available()) {
      // Started with the session and no tray to wait in: a window nobody asked for would pop up
      // at every login, so the receiver runs without one.
      qCInfo(tavio::host::lcHost).noquote() << "started minimised without a tray: running headless";
      tray.reset();
      window.reset();
    }
  }
  if (window) {
    // In the tray the live picture is not drawn until the window is first shown.
    if (command.minimized) {
      window->hide();
    } else {
      window->open();
    }
    window->setTray(tray.get());
    QObject::connect(window.get(), &tavio::app::DesktopWindow::quitRequested, &orderlyQuit, quit);
    QObject::connect(&instance, &tavio::app::SingleInstance::showRequested, window.get(), [&](const QByteArray& token) {
      qCInfo(tavio::host::lcHost).noquote() << "another start asked for the window"
                                            << (token.isEmpty() ? "" : "with an activation token");
      // Qt's Wayland shell activates the window with the token it finds there, and uses it once.
      if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token);
      window->raise();
    });
  } else {
    terminal = std::make_unique<tavio::app::TerminalInterface>(*app.controller(), stdout);
  }

  QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &orderlyQuit, quit);
  auto starting = app.start().then([&] {
    if (terminal) terminal->begin();
  });
  const int status = application.exec();
  // The window and tray hold the controller; they go before the app.
  tray.reset();
  window.reset();
  terminal.reset();
  return status;
}
