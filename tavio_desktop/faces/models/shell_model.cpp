/*
 * Keeps the side panel's state and the notice bar's, and derives the rail's buttons from the
 * first. Panel calls change openPanel_ and shownPanel_ and emit changed(), on which QML reads the
 * properties again. Controller notices pass through onNotice() to showNotice(), and a timer hides
 * them.
 */
#include "models/shell_model.h"

#include <QVariantMap>

#include "lumacast_ui/ui_strings.h"
#include "rows/notice_text.h"
#include "rows/rail_panels.h"
#include "receiver_controller.h"

namespace tavio::app {

ShellModel::ShellModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : QObject(parent), controller_(controller), strings_(strings) {
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(kNoticeMs);
  // Only the flag is cleared; the text and error state stay readable while the bar goes away.
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    noticeShown_ = false;
    Q_EMIT noticeChanged();
  });
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &ShellModel::changed);
  connect(&controller_, &ReceiverController::notices, this, &ShellModel::onNotice);
  connect(&strings_, &lumacast::UiStrings::changed, this, &ShellModel::changed);
}

QString ShellModel::panelTitle() const { return strings_.t(shownPanel_); }

QVariantList ShellModel::rail() const {
  QVariantList buttons;
  for (const RailPanel& panel : kRailPanels) {
    // The key also looks up the label, so a rail key must be a string key too.
    const QString key = QString::fromLatin1(panel.key);
    buttons.append(QVariantMap{{QStringLiteral("key"), key},
                               {QStringLiteral("icon"), QString::fromLatin1(panel.icon)},
                               {QStringLiteral("label"), strings_.t(key)},
                               {QStringLiteral("selected"), key == openPanel_}});
  }
  return buttons;
}

int ShellModel::phoneCount() const { return static_cast<int>(controller_.phones().slots().size()); }

void ShellModel::pressRail(const QString& key) {
  openPanel_ = key == openPanel_ ? QString() : key;
  // Pressing "camera" while it is open empties openPanel_ but leaves shownPanel_ at "camera", so
  // the title survives the closing.
  if (!openPanel_.isEmpty()) shownPanel_ = openPanel_;
  Q_EMIT changed();
}

void ShellModel::showPanel(const QString& key) {
  if (key == openPanel_) return;
  openPanel_ = shownPanel_ = key;
  Q_EMIT changed();
}

void ShellModel::closePanel() {
  if (openPanel_.isEmpty()) return;
  openPanel_.clear();
  Q_EMIT changed();
}

void ShellModel::showNotice(const QString& text, bool error) {
  noticeText_ = text;
  noticeError_ = error;
  noticeShown_ = true;
  // Starting a running timer restarts it, so a replacing notice gets its full time.
  noticeTimer_.start();
  Q_EMIT noticeChanged();
}

void ShellModel::onNotice(const Notice& notice) {
  // The screen check applies to controller notices only; a direct showNotice() call is shown
  // regardless.
  if (!onScreen_) return;
  showNotice(tavio::app::noticeText(lumacast::TavioStrings(strings_.language()), notice), notice.error);
}

}  // namespace tavio::app
