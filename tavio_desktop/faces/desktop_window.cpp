#include "desktop_window.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

#include "desktop_notifications.h"
#include "log.h"
#include "lumacast_ui/ui_strings.h"
#include "models/phone_list_model.h"
#include "models/qr_image_provider.h"
#include "models/shell_model.h"
#include "models/panel_models.h"
#include "rows/shortcuts.h"
#include "models/stage_model.h"
#include "receiver_controller.h"
#include "tavio_tray.h"
#include "toolkit/detached.h"

namespace tavio::app {

namespace {

constexpr QSize kSize(1240, 780);
constexpr QSize kMinimumSize(960, 600);

// The interface speaks one of its languages: the chosen or the system's one, else English.
QString uiLanguage(const ReceiverController& controller) {
  return lumacast::resolveLanguage(controller.output().language(), QLocale::system().name());
}

}  // namespace

DesktopWindow::DesktopWindow(ReceiverController& controller, QObject* parent)
    : QObject(parent),
      controller_(controller),
      strings_(std::make_unique<lumacast::UiStrings>(uiLanguage(controller))),
      shell_(std::make_unique<ShellModel>(controller, *strings_)),
      phones_(std::make_unique<PhoneListModel>(controller)),
      stage_(std::make_unique<StageModel>(controller, *strings_)),
      panels_(std::make_unique<PanelModels>(controller, *strings_)),
      engine_(std::make_unique<QQmlApplicationEngine>()) {
  // The language is a setting of the controller's; the whole interface follows it at once.
  connect(&controller_.output(), &ReceiverOutput::changed, this,
          [this] { strings_->setLanguage(uiLanguage(controller_)); });
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine_->setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue<QObject*>(shell_.get())},
                                 {QStringLiteral("strings"), QVariant::fromValue<QObject*>(strings_.get())},
                                 {QStringLiteral("phones"), QVariant::fromValue<QObject*>(phones_.get())},
                                 {QStringLiteral("stage"), QVariant::fromValue<QObject*>(stage_.get())},
                                 {QStringLiteral("panels"), QVariant::fromValue<QObject*>(panels_.get())}});
  engine_->addImageProvider(QStringLiteral("qr"), new QrImageProvider);  // the engine owns it
  engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavio/Desktop/faces/ui/Main.qml")));
  if (engine_->rootObjects().isEmpty()) {
    logLine(QStringLiteral("the window could not be loaded"));
    return;
  }
  window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
  if (!window_) return;
  window_->setTitle(QStringLiteral("Tavio"));
  window_->setMinimumSize(kMinimumSize);
  window_->installEventFilter(this);
  connect(window_, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
    shell_->setOnScreen(visibility != QWindow::Hidden && visibility != QWindow::Minimized);
  });
  notifications_ = std::make_unique<DesktopNotifications>(controller_, [window = window_] {
    return window->isVisible() && window->visibility() != QWindow::Minimized;
  });
}

void DesktopWindow::runShortcut(const Shortcut& shortcut) {
  switch (shortcut.action) {
    case ShortcutAction::openPanel: shell_->showPanel(shortcut.panel); break;
    case ShortcutAction::snapshot: stage_->press(QStringLiteral("snapshot")); break;
    case ShortcutAction::record: stage_->press(QStringLiteral("record")); break;
    case ShortcutAction::fullScreen:
      if (window_->visibility() == QWindow::FullScreen) {
        window_->showNormal();
      } else {
        window_->showFullScreen();
      }
      break;
    case ShortcutAction::close: break;  // the page takes Escape (see eventFilter)
    case ShortcutAction::quit: Q_EMIT quitRequested(); break;
  }
}

DesktopWindow::~DesktopWindow() {
  // The QML items bind to the models: they go first.
  engine_.reset();
}

void DesktopWindow::open() {
  if (!window_) return;
  placed_ = true;
  window_->setWindowStates(Qt::WindowNoState);
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect frame(QPoint(), kSize);
  if (screen) frame.moveCenter(screen->availableGeometry().center());
  window_->setGeometry(frame);
  raise();
}

void DesktopWindow::raise() {
  if (!window_) return;
  if (!placed_) {
    open();
    return;
  }
  window_->show();
  window_->raise();
  window_->requestActivate();
  toolkit::detached(this, &DesktopWindow::setPreview, true);
}

void DesktopWindow::hide() {
  if (!window_) return;
  window_->hide();
  toolkit::detached(this, &DesktopWindow::setPreview, false);
}

QCoro::Task<> DesktopWindow::setPreview(bool on) { co_await controller_.native().setPreviewEnabled(on); }

bool DesktopWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && tray_) {
    // The tray decides between hiding and quitting.
    event->ignore();
    tray_->onWindowClose();
    return true;
  }
  // The shortcuts are read from the key presses the window gets (QShortcut on a Qt Quick window
  // never fires in a QApplication: its context matcher looks for a widget window). Escape is the
  // page's (closeOnEscape): it must reach an open popup, a drop-down's list or a dialog, first.
  if (watched == window_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const Shortcut& shortcut : windowShortcuts()) {
      if (shortcut.keys != pressed || shortcut.action == ShortcutAction::close) continue;
      // Held down, a key still toggles once.
      if (!key->isAutoRepeat()) runShortcut(shortcut);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tavio::app
