// The camera panel in front of the controller: its sections (camera_panel.h) for QML, rebuilt when
// the phones, their link statistics, the output or the language change, and what the user does
// with them: choosing the active phone, disconnecting one, the picture-in-picture source, and the
// active phone's controls, each sent to the phone as a one-key settings patch. Main thread.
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
struct CameraPanelInput;

class CameraPanelModel : public tavio::app::PanelModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")

 public:
  CameraPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  // "pipSource" updates the requested output; any other id is a phone control of the active phone.
  void set(const QString& id, const QVariant& value) override;
  // A phone row makes that phone active; its button disconnects it.
  void activate(const QString& id) override;

 private:
  std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const override;
  CameraPanelInput input() const;
};

}  // namespace tavio::app
