// The effects panel in front of the controller: its rows (effectsPanelSections of the requested
// output settings, the segmentation error, time-lapse and recording state and the stored image
// paths), rebuilt on every change of the controller or the language, and what the user does to
// them. QML binds to it. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class EffectsPanelModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  EffectsPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  QVariantList sections() const;

  // A row's new value: the effect settings through updateOutput, a chosen file through
  // setBackgroundImage or setOverlayImage, the time-lapse factor (not while recording) through
  // setTimelapse.
  Q_INVOKABLE void set(const QString& id, const QVariant& value);
  // "overlayRemove" removes the overlay.
  Q_INVOKABLE void activate(const QString& id);
  // The file dialog's name filters for the image rows.
  Q_INVOKABLE QStringList imageNameFilters() const;

 Q_SIGNALS:
  void changed();

 private:
  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
};

}  // namespace tavio::app
