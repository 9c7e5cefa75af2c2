// The home page's own state in front of the controller: which side panel is open, the rail's
// buttons, what the window shows for the phones connected, and the notice bar (one notice at a
// time, three seconds each, dropped while the window is off screen). QML binds to it.
// Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include "notice.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class ShellModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")
  // The open panel's key, or empty when the side panel is closed.
  Q_PROPERTY(QString openPanel READ openPanel NOTIFY changed)
  // The title of the panel the side panel shows: the open one, or while it slides shut the last
  // one opened (so the text does not vanish before the panel has closed).
  Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY changed)
  // The key of the panel the side panel shows (the same rule as the title).
  Q_PROPERTY(QString shownPanel READ shownPanel NOTIFY changed)
  // One entry per rail button, in order: {key, icon, label, selected}.
  Q_PROPERTY(QVariantList rail READ rail NOTIFY changed)
  Q_PROPERTY(int phoneCount READ phoneCount NOTIFY changed)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeError READ noticeError NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY noticeChanged)

 public:
  static constexpr int kNoticeMs = 3000;

  ShellModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  QString openPanel() const { return openPanel_; }
  QString panelTitle() const;
  QString shownPanel() const { return shownPanel_; }
  QVariantList rail() const;
  int phoneCount() const;
  QString noticeText() const { return noticeText_; }
  bool noticeError() const { return noticeError_; }
  bool noticeShown() const { return noticeShown_; }

  // A rail button: closes its panel when it is the open one, else opens it.
  Q_INVOKABLE void pressRail(const QString& key);
  // A panel's shortcut: opens it, or leaves it open.
  void showPanel(const QString& key);
  // Escape, when no popup took it: closes the open panel, if any.
  Q_INVOKABLE void closePanel();
  // Whether the window is on screen; notices that arrive while it is not are dropped.
  void setOnScreen(bool onScreen) { onScreen_ = onScreen; }
  // Shows a notice bar at once, replacing one still shown.
  void showNotice(const QString& text, bool error);

 Q_SIGNALS:
  void changed();
  void noticeChanged();

 private:
  void onNotice(const tavio::app::Notice& notice);

  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
  QString openPanel_ = QStringLiteral("camera");
  QString shownPanel_ = openPanel_;
  bool onScreen_ = true;
  QString noticeText_;
  bool noticeError_ = false;
  bool noticeShown_ = false;
  QTimer noticeTimer_;
};

}  // namespace tavio::app
