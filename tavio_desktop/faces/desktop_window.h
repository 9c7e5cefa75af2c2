// The main window: the QML engine with the shell's models in front of the controller, placed as a
// desktop application's window is (1240 x 780 on the screen under the pointer, 960 x 600 at the
// least), with the tray deciding what its close button does, the desktop's notifications
// showing the notices while it is hidden, and the keyboard shortcuts of shortcuts.h. Main thread;
// needs a QApplication.
// The executable links the QML modules Lumacast.Ui and Tavio.Desktop (their plug-in libraries)
// and imports them with Q_IMPORT_QML_PLUGIN.
#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

class QQmlApplicationEngine;
class QQuickWindow;

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class DesktopNotifications;
class PanelModels;
class PhoneListModel;
class ReceiverController;
class ShellModel;
struct Shortcut;
class StageModel;
class TavioTray;

class DesktopWindow : public QObject {
  Q_OBJECT

 public:
  // Loads the interface; false (with the reason logged) when QML fails to load.
  explicit DesktopWindow(ReceiverController& controller, QObject* parent = nullptr);
  ~DesktopWindow() override;

  bool loaded() const { return window_ != nullptr; }
  // Shows the window in its first place and gives it focus.
  void open();
  // Shows, raises and focuses it, with the live picture drawn again: every way of showing the
  // window comes here (its first opening, the tray, a second start). A window never shown yet
  // (a start in the tray) is placed first, as open() does.
  void raise();
  // Hides it; the live picture is not drawn while nobody can see it.
  void hide();
  // From now on the close button asks the tray.
  void setTray(TavioTray* tray) { tray_ = tray; }

 Q_SIGNALS:
  // Ctrl+Q: the receiver should quit.
  void quitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> setPreview(bool on);
  void runShortcut(const Shortcut& shortcut);

  ReceiverController& controller_;
  std::unique_ptr<lumacast::UiStrings> strings_;
  std::unique_ptr<ShellModel> shell_;
  std::unique_ptr<PhoneListModel> phones_;
  std::unique_ptr<StageModel> stage_;
  std::unique_ptr<PanelModels> panels_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* window_ = nullptr;
  std::unique_ptr<DesktopNotifications> notifications_;
  TavioTray* tray_ = nullptr;
  bool placed_ = false;
};

}  // namespace tavio::app
