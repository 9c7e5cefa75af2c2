/*
 * Holds which side panel is open and which notice is on show, and passes changes of the controller
 * and the strings on as changed(). pressRail() sets openPanel_, and shownPanel_ follows it except
 * when the panel closes. A controller notice goes through onNotice() to showNotice(), which starts
 * the single-shot timer that hides it.
 */
#include "models/shell_model.h"

#include <QVariantMap>

#include <array>

#include "lumacast_ui/ui_strings.h"
#include "models/notice_text.h"
#include "receiver_controller.h"

namespace tavio::app {

namespace {

struct Panel {
  const char* key;  // also the key of its label
  const char* icon;
};

// The rail, top to bottom.
constexpr std::array<Panel, 6> kPanels{{
    {"camera", "camera"},
    {"image", "sliders"},
    {"effects", "sparkles"},
    {"audio", "mic"},
    {"connection", "wifi"},
    {"general", "gear"},
}};

}  // namespace

ShellModel::ShellModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : QObject(parent), controller_(controller), strings_(strings) {
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(kNoticeMs);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    // Text and error flag stay set, so the bar keeps its contents while it disappears.
    noticeShown_ = false;
    Q_EMIT noticeChanged();
  });
  connect(&controller_, &ReceiverController::changed, this, &ShellModel::changed);
  connect(&controller_, &ReceiverController::notices, this, &ShellModel::onNotice);
  // Labels and the title are translated at each read, so a change of strings must make QML read
  // them again.
  connect(&strings_, &lumacast::UiStrings::changed, this, &ShellModel::changed);
}

QString ShellModel::panelTitle() const { return strings_.t(shownPanel_); }

QVariantList ShellModel::rail() const {
  QVariantList buttons;
  for (const Panel& panel : kPanels) {
    const QString key = QString::fromLatin1(panel.key);
    buttons.append(QVariantMap{{QStringLiteral("key"), key},
                               {QStringLiteral("icon"), QString::fromLatin1(panel.icon)},
                               {QStringLiteral("label"), strings_.t(key)},
                               {QStringLiteral("selected"), key == openPanel_}});
  }
  return buttons;
}

int ShellModel::phoneCount() const { return static_cast<int>(controller_.slots().size()); }

void ShellModel::pressRail(const QString& key) {
  // With "camera" open, pressing "camera" empties openPanel_ and leaves shownPanel_ as it was;
  // pressing "audio" sets both to "audio".
  openPanel_ = key == openPanel_ ? QString() : key;
  if (!openPanel_.isEmpty()) shownPanel_ = openPanel_;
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
  if (!onScreen_) return;
  // The qualified name is needed: inside the class, plain noticeText finds the member getter.
  showNotice(tavio::app::noticeText(lumacast::TavioStrings(strings_.language()), notice), notice.error);
}

}  // namespace tavio::app
