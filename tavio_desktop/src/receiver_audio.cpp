#include "receiver_audio.h"

#include <QPointer>

#include <algorithm>

#include "virtual_microphone.h"

namespace tavio::app {

ReceiverAudio::ReceiverAudio(Store& store, lumacast::WebRtcEngine& engine) : store_(store), engine_(engine) {}

QCoro::Task<> ReceiverAudio::start() {
  QPointer<ReceiverAudio> self(this);
  co_await refresh();
  if (!self) co_return;
  const auto stored = store_.audioOutputId();
  if (!stored) co_return;
  const auto listed = [&] {
    return std::any_of(outputs_.begin(), outputs_.end(),
                       [&](const auto& device) { return device.deviceId == *stored; });
  };
  // The Tavio Microphone ends with the sound server (at the end of a login session); the user
  // chose it as the phone's way into other applications, so it is made again.
  if (*stored == kVirtualMicrophoneSink && !listed()) co_await createVirtualMicrophone();
  if (!self) co_return;
  if (listed()) co_await select(stored);
}

QCoro::Task<> ReceiverAudio::refresh() {
  std::vector<lumacast::MediaDeviceInfo> outputs;
  try {
    outputs = engine_.enumerateDevices();
  } catch (const std::exception&) {
    // No list is shown rather than a stale one.
  }
  std::erase_if(outputs, [](const auto& device) { return device.kind != "audiooutput"; });
  outputs_ = std::move(outputs);
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> ReceiverAudio::select(const std::optional<std::string>& deviceId) {
  outputId_ = deviceId;
  store_.setAudioOutputId(deviceId);
  try {
    engine_.selectAudioOutput(deviceId.value_or(""));
  } catch (const std::exception& e) {
    Q_EMIT notices({QStringLiteral("audioOutputFailed"), {}, true, QString::fromUtf8(e.what())});
  }
  Q_EMIT changed();
  co_return;
}

std::optional<lumacast::MediaDeviceInfo> ReceiverAudio::virtualMicrophone() const {
  // Found by its label, as the user sees it: the output a user made by hand under that name works
  // the same way.
  const QString wanted = QString::fromLatin1(kVirtualMicrophoneLabel).toLower();
  const auto loopback = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& device) {
    return QString::fromStdString(device.label).toLower().contains(wanted);
  });
  if (loopback == outputs_.end()) return std::nullopt;
  return *loopback;
}

QCoro::Task<> ReceiverAudio::createVirtualMicrophone() {
  if (creatingMicrophone_) co_return;
  creatingMicrophone_ = true;
  QPointer<ReceiverAudio> self(this);
  const std::optional<QString> error = co_await ensureVirtualMicrophone();
  if (!self) co_return;
  creatingMicrophone_ = false;
  if (error) Q_EMIT notices({QStringLiteral("microphoneFailed"), {}, true, *error});
  co_await refresh();
}

}  // namespace tavio::app
