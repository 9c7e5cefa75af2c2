// The image panel in front of the controller: its rows (imagePanelSections of the requested
// output settings and the stored presets), rebuilt on every change of the controller or the
// language, and what the user does to them. QML binds to it. Main thread.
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

class ImagePanelModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  ImagePanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  QVariantList sections() const;

  // A row's new value: format, crop and low light through updateOutput, the adjustments and the
  // look through updateAdjust; a preset row given false deletes that preset.
  Q_INVOKABLE void set(const QString& id, const QVariant& value);
  // "reset" neutralises the adjustments, a preset row applies its preset, "savePreset" asks the
  // window for a name (presetNameRequested).
  Q_INVOKABLE void activate(const QString& id);
  // Stores the requested settings under the trimmed name, replacing a preset of that name; a
  // blank name saves nothing.
  Q_INVOKABLE void savePreset(const QString& name);

 Q_SIGNALS:
  void changed();
  // The window opens the save dialog and passes the name typed to savePreset.
  void presetNameRequested();

 private:
  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
};

}  // namespace tavio::app
