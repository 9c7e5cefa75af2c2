// The tray icon and its menu (show, virtual camera, record, snapshot, quit), and what closing the
// window does: hide it with the receiver still serving (the "closeToTray" setting) or quit. Where
// the desktop has no tray, closing the window always quits: a receiver nobody can reach must not
// keep running. Main thread; needs a QApplication (the menu is a widget).
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "rows/tray_menu.h"

class QMenu;
class QSystemTrayIcon;

namespace tavio::app {

class ReceiverController;

class TavioTray : public QObject {
  Q_OBJECT

 public:
  struct Window {
    std::function<void()> show;  // show, raise and focus, with the live picture drawn again
    std::function<void()> hide;  // hide, and stop drawing the live picture
  };

  // `quit` runs the orderly stop and ends the application.
  TavioTray(ReceiverController& controller, Window window, std::function<void()> quit, QObject* parent = nullptr);
  ~TavioTray() override;

  // Puts up the icon and builds the menu; prints why when the desktop has no tray.
  void init();
  bool available() const { return icon_ != nullptr; }
  // The window's close button.
  void onWindowClose();
  // A menu entry by its key, as the menu's actions call it.
  void onTrayMenuItemClick(const QString& key);

 private:
  void rebuild();

  ReceiverController& controller_;
  Window window_;
  std::function<void()> quit_;
  TrayMenuFlags flags_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace tavio::app
