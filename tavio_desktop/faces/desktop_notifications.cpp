/*
 * Turns the controller's notices into Notify calls on the session bus and remembers which folder
 * belongs to which notification. A notice first passes the checks in onNotice, then goes out
 * without waiting for the service. The id in the reply becomes the key in folders_. The service's
 * two signals use that key later: one opens the folder, the other drops the entry.
 */
#include "desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QVariantMap>

#include "log.h"
#include "rows/desktop_notification.h"
#include "receiver_controller.h"

namespace tavio::app {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenFolder = QStringLiteral("open-folder");
// As the desktop entry names the application and its icon.
const QString kAppName = QStringLiteral("Tavio");
const QString kAppIcon = QStringLiteral("tavio");

}  // namespace

DesktopNotifications::DesktopNotifications(ReceiverController& controller, std::function<bool()> windowShown,
                                           QObject* parent)
    : QObject(parent), controller_(controller), windowShown_(std::move(windowShown)), bus_(QDBusConnection::sessionBus()) {
  connect(&controller_, &ReceiverController::notices, this, &DesktopNotifications::onNotice);
  // SLOT() names the method as text that is matched at run time: after a rename or a changed
  // parameter list this still compiles, but the signal no longer arrives.
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::onNotice(const Notice& notice) {
  // A notice stopped here is dropped, not kept for when the window is hidden later.
  if (windowShown_() || !controller_.store().desktopNotifications() || !bus_.isConnected()) return;
  const auto notification = desktopNotification(lumacast::TavioStrings(controller_.output().language()), notice);
  if (!notification) return;
  QStringList actions;
  // Actions are a flat list of key and label pairs, so both go in together; the key comes back in
  // ActionInvoked.
  if (notification->folder) actions << kOpenFolder << notification->actionLabel;
  // The desktop entry's name lets the desktop group these under the application and its settings.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()}};
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The C++ types make up the D-Bus signature, hence 0u and not 0. That 0 replaces no earlier
  // notification, and -1 leaves the display time to the service.
  call << kAppName << 0u << kAppIcon << notification->summary << notification->body << actions << hints << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, folder = notification->folder](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isError()) {
              logLine(QStringLiteral("desktop notification not shown: ") + reply.error().message());
            } else if (folder) {
              // The service assigns the id, so the folder can be stored only once the reply is in.
              folders_.insert(reply.value(), *folder);
            }
          });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
  // Ids of other applications' notifications are not in folders_ and end here.
  const auto it = folders_.constFind(id);
  if (it == folders_.constEnd() || action != kOpenFolder) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(*it));
}

void DesktopNotifications::onClosed(uint id, uint /*reason*/) { folders_.remove(id); }

}  // namespace tavio::app
