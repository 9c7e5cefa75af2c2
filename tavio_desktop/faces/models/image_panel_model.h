// The image panel in front of the controller: its rows (imagePanelSections of the requested
// output settings and the stored presets), rebuilt on every change of the output or the
// language, and what the user does to them. QML binds to it. Main thread.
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

class ImagePanelModel : public tavio::app::PanelModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")

 public:
  ImagePanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  // A row's new value: format, crop and low light through updateOutput, the adjustments and the
  // look through updateAdjust; a preset row given false deletes that preset.
  void set(const QString& id, const QVariant& value) override;
  // "reset" neutralises the adjustments, a preset row applies its preset, "savePreset" asks the
  // window for a name (presetNameRequested).
  void activate(const QString& id) override;
  // Stores the requested settings under the trimmed name, replacing a preset of that name; a
  // blank name saves nothing.
  Q_INVOKABLE void savePreset(const QString& name);

 Q_SIGNALS:
  // The window opens the save dialog and passes the name typed to savePreset.
  void presetNameRequested();

 private:
  std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const override;
};

}  // namespace tavio::app
