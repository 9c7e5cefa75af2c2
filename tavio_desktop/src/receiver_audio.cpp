// The controller's audio output: which device plays the phones' sound.
#include "receiver_controller.h"

#include <algorithm>

namespace tavio::app {

QCoro::Task<> ReceiverController::refreshAudioOutputs() {
  std::vector<lumacast::MediaDeviceInfo> outputs;
  try {
    outputs = media_.engine->enumerateDevices();
  } catch (const std::exception&) {
    // No list is shown rather than a stale one.
  }
  std::erase_if(outputs, [](const auto& device) { return device.kind != "audiooutput"; });
  audioOutputs_ = std::move(outputs);
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> ReceiverController::selectAudioOutput(const std::optional<std::string>& deviceId) {
  audioOutputId_ = deviceId;
  store_.setAudioOutputId(deviceId);
  try {
    media_.engine->selectAudioOutput(deviceId.value_or(""));
  } catch (const std::exception& e) {
    post({QStringLiteral("audioOutputFailed"), {}, true, QString::fromUtf8(e.what())});
  }
  Q_EMIT changed();
  co_return;
}

std::optional<lumacast::MediaDeviceInfo> ReceiverController::vbCable() const {
  const auto loopback = std::find_if(audioOutputs_.begin(), audioOutputs_.end(), [](const auto& device) {
    const QString label = QString::fromStdString(device.label).toLower();
    return label.contains(QStringLiteral("cable input")) || label.contains(QStringLiteral("blackhole"));
  });
  if (loopback == audioOutputs_.end()) return std::nullopt;
  return *loopback;
}

}  // namespace tavio::app
