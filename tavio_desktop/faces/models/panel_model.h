// What every settings panel model shares: it rebuilds its rows on each change of the receiver's
// parts it shows (the subclass subscribes to them) and of the interface language, keeps them in
// item models the generic panel view draws (rows change in place, see panel_list_model.h), and
// takes back what the user did by row id. A panel says how its rows are made (build) and what
// set/activate do. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

#include "lumacast_ui/tavio_strings.h"
#include "models/panel_list_model.h"
#include "rows/panel_rows.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

// Subclasses name it in full (tavio::app::PanelModel): Qt 6.4's type registrar finds a base class
// by the name written, and QML would not know them as panel models.
class PanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")
  Q_PROPERTY(tavio::app::PanelSectionListModel* sections READ sectionList CONSTANT)

 public:
  // The rows as they stand (as the panel shows them: see withoutRepeatedHeaders).
  const std::vector<PanelSection>& sections() const { return sections_; }
  // How many times the rows have been built (tests count them).
  int rebuilds() const { return rebuilds_; }
  PanelSectionListModel* sectionList() { return &list_; }

  // A control's new value, by row id.
  Q_INVOKABLE virtual void set(const QString& id, const QVariant& value) = 0;
  // A row or its button was pressed, by id.
  Q_INVOKABLE virtual void activate(const QString& id) = 0;
  // What the panel's file rows offer to open (the file dialog's name filters); none by default.
  Q_INVOKABLE virtual QStringList imageNameFilters() const { return {}; }

 Q_SIGNALS:
  // The rows differ from what they were.
  void changed();

 protected:
  PanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent);

  // The panel's rows now. Called on every change; the subclass's constructor subscribes refresh()
  // to the parts it shows and calls it once it is complete.
  virtual std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const = 0;
  void refresh();
  lumacast::TavioStrings texts() const;

  ReceiverController& controller_;
  lumacast::UiStrings& strings_;

 private:
  std::vector<PanelSection> sections_;
  PanelSectionListModel list_;
  int rebuilds_ = 0;
};

}  // namespace tavio::app
