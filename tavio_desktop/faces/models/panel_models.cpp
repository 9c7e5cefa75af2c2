/*
 * Builds the six panel models on one shared controller and one shared strings object, and stores
 * neither reference itself.
 */
#include "models/panel_models.h"

namespace tavio::app {

PanelModels::PanelModels(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : QObject(parent),
      camera_(controller, strings),
      image_(controller, strings),
      effects_(controller, strings),
      audio_(controller, strings),
      connection_(controller, strings),
      general_(controller, strings) {}

}  // namespace tavio::app
