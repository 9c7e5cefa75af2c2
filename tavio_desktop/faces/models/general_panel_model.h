// The general panel in front of the controller: its sections for the generic panel view, rebuilt on
// every change of the system camera, of the output and of the interface language, and what the
// user does with its rows, handed to the receiver's parts, the store or the file manager. Main
// thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include "models/panel_model.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class GeneralPanelModel : public tavio::app::PanelModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")

 public:
  GeneralPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  // A switch or drop-down row's new value, by row id.
  void set(const QString& id, const QVariant& value) override;
  // An action row, by row id.
  void activate(const QString& id) override;

 private:
  std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const override;
};

}  // namespace tavio::app
