// The controller's audio output: which device plays the phones' sound.
#include "receiver_controller.h"

#include <QPointer>

#include <algorithm>

#include "virtual_microphone.h"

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
  // Found by its label, as the user sees it: the output a user made by hand under that name works
  // the same way.
  const QString wanted = QString::fromLatin1(kVirtualMicrophoneLabel).toLower();
  const auto loopback = std::find_if(audioOutputs_.begin(), audioOutputs_.end(), [&](const auto& device) {
    return QString::fromStdString(device.label).toLower().contains(wanted);
  });
  if (loopback == audioOutputs_.end()) return std::nullopt;
  return *loopback;
}

QCoro::Task<> ReceiverController::createVirtualMicrophone() {
  if (creatingMicrophone_) co_return;
  creatingMicrophone_ = true;
  QPointer<ReceiverController> self(this);
  const std::optional<QString> error = co_await ensureVirtualMicrophone();
  if (!self) co_return;
  creatingMicrophone_ = false;
  if (error) post({QStringLiteral("microphoneFailed"), {}, true, *error});
  co_await refreshAudioOutputs();
}

}  // namespace tavio::app
