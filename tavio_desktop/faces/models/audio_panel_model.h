// The audio panel in front of the controller: its sections for the generic panel view, rebuilt on
// every change of the phones, of the audio routing and of the interface language, and what the
// user does with its rows, handed to the active phone or the audio routing. Main thread.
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

class AudioPanelModel : public tavio::app::PanelModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")

 public:
  AudioPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  // A switch or drop-down row's new value, by row id.
  void set(const QString& id, const QVariant& value) override;
  // An action row, by row id.
  void activate(const QString& id) override;

 private:
  std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const override;
};

}  // namespace tavio::app
