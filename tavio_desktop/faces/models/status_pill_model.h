// The status pill of the shown phone as QML draws it: its items in order as rows (roles icon,
// text, tone, tooltip, strong, elides; see PillItem; tones are "normal", "secondary", "good",
// "warning" or "danger"), the phone's name, and the whole pill read as one text. No rows while no
// phone is shown. Main thread.
#pragma once

#include <QString>

#include <vector>

#include "models/value_list_model.h"
#include "rows/status_pill.h"

namespace tavio::app {

// The base is named in full for Qt 6.4's type registrar (see panel_model.h).
class StatusPillModel : public tavio::app::ValueListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the stage's")
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)

 public:
  explicit StatusPillModel(QObject* parent = nullptr);

  QString name() const { return name_; }
  QString text() const { return text_; }

  void show(const QString& name, const std::vector<PillItem>& items);

 Q_SIGNALS:
  void changed();

 private:
  QString name_;
  QString text_;
};

}  // namespace tavio::app
