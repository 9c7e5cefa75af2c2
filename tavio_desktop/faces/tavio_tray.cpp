/*
 * Puts an icon in the system tray and turns menu clicks into calls on the controller and the
 * window. init() creates the icon and connects the change signals of the camera and the output to
 * rebuild(), which fills the menu anew; each clickable entry passes its key to
 * onTrayMenuItemClick(). icon_ stays null when init() gives up, and onWindowClose() takes that as
 * having no tray and quits.
 */
#include "tavio_tray.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app_paths.h"
#include "log.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

namespace tavio::app {

TavioTray::TavioTray(ReceiverController& controller, Window window, std::function<void()> quit, QObject* parent)
    : QObject(parent), controller_(controller), window_(std::move(window)), quit_(std::move(quit)) {}

TavioTray::~TavioTray() = default;

void TavioTray::init() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    logLine(QStringLiteral("tray unavailable: the desktop shows no tray icons"));
    return;
  }
  const QIcon image(assetPath(QStringLiteral("icons/tray.png")));
  if (image.isNull()) {
    logLine(QStringLiteral("tray unavailable: cannot read ") + assetPath(QStringLiteral("icons/tray.png")));
    return;
  }
  // Made only after both checks, so that available() stays false without a tray or a readable
  // image.
  menu_ = std::make_unique<QMenu>();
  icon_ = std::make_unique<QSystemTrayIcon>(image);
  icon_->setToolTip(QStringLiteral("Tavio"));
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // The context menu opens by itself on a right click.
    if (reason == QSystemTrayIcon::Trigger) window_.show();
  });
  connect(&controller_.camera(), &ReceiverCamera::changed, this, &TavioTray::rebuild);
  connect(&controller_.output(), &ReceiverOutput::changed, this, &TavioTray::rebuild);
  rebuild();
  icon_->show();
}

void TavioTray::rebuild() {
  if (!flags_.update(controller_.camera().status().running, controller_.output().recording())) return;
  // clear() deletes the actions the menu owns and their connections go with them, so repeated
  // rebuilds do not pile up handlers.
  menu_->clear();
  const lumacast::TavioStrings strings(controller_.output().language());
  for (const TrayMenuItem& item :
       trayMenuItems(strings, controller_.camera().status().running, controller_.output().recording())) {
    if (item.separator()) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(item.label);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    // The key is captured by value, because the item is gone by the time of the click.
    connect(action, &QAction::triggered, this, [this, key = item.key] { onTrayMenuItemClick(key); });
  }
}

void TavioTray::onTrayMenuItemClick(const QString& key) {
  if (key == QLatin1String("show")) {
    window_.show();
  } else if (key == QLatin1String("vcam")) {
    // The new state is the opposite of the camera's status at the click, not the entry's check
    // mark, which Qt flips by itself on a checkable action.
    toolkit::detached(&controller_.camera(), &ReceiverCamera::setRunning, !controller_.camera().status().running,
                      false);
  } else if (key == QLatin1String("record")) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::toggleRecording);
  } else if (key == QLatin1String("snapshot")) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::snapshot);
  } else if (key == QLatin1String("quit")) {
    if (icon_) icon_->hide();
    quit_();
  }
}

void TavioTray::onWindowClose() {
  if (available() && controller_.store().closeToTray()) {
    window_.hide();
    return;
  }
  if (icon_) icon_->hide();
  quit_();
}

}  // namespace tavio::app
