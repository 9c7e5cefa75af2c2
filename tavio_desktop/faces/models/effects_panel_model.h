// The effects panel in front of the controller: its rows (effectsPanelSections of the requested
// output settings, the segmentation error, time-lapse and recording state and the stored image
// paths), rebuilt on every change of the output or the language, and what the user does to
// them. QML binds to it. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "models/panel_model.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class EffectsPanelModel : public tavio::app::PanelModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")

 public:
  EffectsPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  // A row's new value: the effect settings through updateOutput, a chosen file through
  // setBackgroundImage or setOverlayImage, the time-lapse factor (not while recording) through
  // setTimelapse.
  void set(const QString& id, const QVariant& value) override;
  // "overlayRemove" removes the overlay.
  void activate(const QString& id) override;
  // The file dialog's name filters for the image rows.
  QStringList imageNameFilters() const override;

 private:
  std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const override;
};

}  // namespace tavio::app
