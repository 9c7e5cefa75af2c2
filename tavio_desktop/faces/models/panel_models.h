// The side panels' models, one property per panel key as the rail names them, made and owned
// together for the window. QML reads them. Main thread.
#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include "models/audio_panel_model.h"
#include "models/camera_panel_model.h"
#include "models/connection_panel_model.h"
#include "models/effects_panel_model.h"
#include "models/general_panel_model.h"
#include "models/image_panel_model.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

// The models are plain members, so each lives exactly as long as this object and its address never
// changes. That is what lets the properties be CONSTANT, with no notify signal.
class PanelModels : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")
  Q_PROPERTY(tavio::app::CameraPanelModel* camera READ camera CONSTANT)
  Q_PROPERTY(tavio::app::ImagePanelModel* image READ image CONSTANT)
  Q_PROPERTY(tavio::app::EffectsPanelModel* effects READ effects CONSTANT)
  Q_PROPERTY(tavio::app::AudioPanelModel* audio READ audio CONSTANT)
  Q_PROPERTY(tavio::app::ConnectionPanelModel* connection READ connection CONSTANT)
  Q_PROPERTY(tavio::app::GeneralPanelModel* general READ general CONSTANT)

 public:
  // Both references go straight to the six models; a forward declaration of each type is enough
  // here because nothing in this header uses their members.
  PanelModels(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  // Points into this object, so a caller must neither delete the result nor use it after
  // PanelModels is gone.
  CameraPanelModel* camera() { return &camera_; }
  ImagePanelModel* image() { return &image_; }
  EffectsPanelModel* effects() { return &effects_; }
  AudioPanelModel* audio() { return &audio_; }
  ConnectionPanelModel* connection() { return &connection_; }
  GeneralPanelModel* general() { return &general_; }

 private:
  // Members are constructed in this order and destroyed in reverse, whatever order the
  // constructor's initializer list has.
  CameraPanelModel camera_;
  ImagePanelModel image_;
  EffectsPanelModel effects_;
  AudioPanelModel audio_;
  ConnectionPanelModel connection_;
  GeneralPanelModel general_;
};

}  // namespace tavio::app
