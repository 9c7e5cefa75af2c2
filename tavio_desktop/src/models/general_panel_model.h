// The general panel in front of the controller: its sections for the generic panel view, rebuilt on
// every change of the controller and of the interface language, and what the user does with its
// rows, handed to the controller, the store or the file manager. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class GeneralPanelModel : public QObject {
  Q_OBJECT
  // As sectionsToVariant gives them.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  GeneralPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  QVariantList sections() const;

  // A switch or drop-down row's new value, by row id.
  Q_INVOKABLE void set(const QString& id, const QVariant& value);
  // An action row, by row id.
  Q_INVOKABLE void activate(const QString& id);

 Q_SIGNALS:
  void changed();

 private:
  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
};

}  // namespace tavio::app
