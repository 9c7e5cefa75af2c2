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

double StageModel::previewTextureId() const {
  // A double holds whole numbers exactly up to 2^53; -1 stands for no texture.
  const auto id = controller_.previewTextureId();
  return id ? static_cast<double>(*id) : -1;
}

double StageModel::phoneTextureId() const {
  // The shown phone: the active one, or the first while none is.
  std::shared_ptr<PhoneSlot> shown = controller_.active();
  if (!shown && !controller_.slots().empty()) shown = controller_.slots().front();
  const auto id = shown ? shown->textureId() : std::nullopt;
  return id ? static_cast<double>(*id) : -1;
}

double StageModel::outputAspect() const {
  const OutputSettings output = controller_.output();
  // The height test avoids a division by zero and falls back to 16:9; 1920 by 1080 gives about
  // 1.78.
  return output.height > 0 ? static_cast<double>(output.width) / output.height : 16.0 / 9.0;
}

bool StageModel::smoothPreview() const { return controller_.previewLossless(); }

bool StageModel::mirror() const { return controller_.output().mirror; }

bool StageModel::flip() const { return controller_.output().flip; }

}  // namespace tavio::app
