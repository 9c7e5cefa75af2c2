// Notices on the desktop while the window is hidden or minimised: the ones desktopNotification()
// picks go to the session bus's notification service (org.freedesktop.Notifications) under the
// desktop entry's name and icon, unless the "desktopNotifications" setting is off; the action of a
// saved file's notification opens its folder in the file manager. While the window is on screen
// its notice bar shows them instead. Main thread.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

#include "notice.h"

namespace tavio::app {

class ReceiverController;

class DesktopNotifications : public QObject {
  Q_OBJECT

 public:
  // `windowShown` says whether the window is on screen at the moment a notice arrives.
  DesktopNotifications(ReceiverController& controller, std::function<bool()> windowShown, QObject* parent = nullptr);

 private Q_SLOTS:
  // The service's signals, for every application's notifications: only ours are acted on.
  void onActionInvoked(uint id, const QString& action);
  void onClosed(uint id, uint reason);

 private:
  void onNotice(const tavio::app::Notice& notice);

  ReceiverController& controller_;
  std::function<bool()> windowShown_;
  QDBusConnection bus_;
  QHash<uint, QString> folders_;  // notification id -> the folder its action opens
};

}  // namespace tavio::app
