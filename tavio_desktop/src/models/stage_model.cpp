#include "models/stage_model.h"

#include "lumacast_ui/ui_strings.h"
#include "models/stage_text.h"
#include "receiver_controller.h"

namespace tavio::app {

StageModel::StageModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : QObject(parent), controller_(controller), strings_(strings) {
  connect(&controller_, &ReceiverController::changed, this, &StageModel::changed);
  connect(&strings_, &lumacast::UiStrings::changed, this, &StageModel::changed);
}

bool StageModel::waiting() const { return controller_.slots().empty(); }

QString StageModel::pairingUri() const { return controller_.pairingUri(); }

QString StageModel::pinLine() const {
  return waitingPinLine(lumacast::TavioStrings(strings_.language()), controller_.pin(), pinRequired());
}

bool StageModel::pinRequired() const { return controller_.store().requirePin(); }

QStringList StageModel::addressLines() const {
  return waitingAddressLines(lumacast::TavioStrings(strings_.language()), controller_.addresses(), controller_.port());
}

}  // namespace tavio::app
