/*
 * Feeds an audio panel from the active phone and the receiver's audio state, and carries the
 * user's changes back to them. A change signal from either source runs refresh, and build()
 * gathers the current values anew, so no copy is kept here to fall out of step. set() takes a
 * row's new value and activate() just a row's id; both pick the target by comparing ids from
 * audio_row.
 */
#include "models/audio_panel_model.h"

#include "lumacast_ui/ui_strings.h"
#include "rows/audio_panel.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

namespace tavio::app {

AudioPanelModel::AudioPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : PanelModel(controller, strings, parent) {
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &AudioPanelModel::refresh);
  connect(&controller_.audio(), &ReceiverAudio::changed, this, &AudioPanelModel::refresh);
  // The signals report later changes only, so the first fill is started here.
  refresh();
}

std::vector<PanelSection> AudioPanelModel::build(const lumacast::TavioStrings& texts) const {
  AudioPanelInput input;
  // With no active phone input.phone keeps its default, while the output fields below are still
  // filled.
  if (const std::shared_ptr<PhoneSlot> phone = controller_.phones().active()) {
    input.phone = AudioPanelPhone{phone->settings(), phone->caps().stereoMic, phone->audioMuted()};
  }
  input.outputs = controller_.audio().outputs();
  input.outputId = controller_.audio().outputId();
  input.virtualMicrophone = controller_.audio().virtualMicrophone();
  return audioPanelSections(texts, input);
}

void AudioPanelModel::set(const QString& id, const QVariant& value) {
  // The output belongs to the receiver, so it is handled before the phone check and can be chosen
  // with no phone active.
  if (id == QLatin1String(audio_row::micOutput)) {
    const QString chosen = value.toString();
    // An empty string stands for no device: "" becomes nullopt, while "abc" is passed on as "abc".
    const std::optional<std::string> deviceId =
        chosen.isEmpty() ? std::nullopt : std::optional<std::string>(chosen.toStdString());
    toolkit::detached(&controller_.audio(), &ReceiverAudio::select, deviceId);
    return;
  }
  const std::shared_ptr<PhoneSlot> phone = controller_.phones().active();
  if (!phone) return;
  if (id == QLatin1String(audio_row::micMuted)) {
    phone->control({{"micMuted", value.toBool()}});
  } else if (id == QLatin1String(audio_row::stereo)) {
    phone->control({{"stereo", value.toBool()}});
  } else if (id == QLatin1String(audio_row::sampleRate)) {
    phone->control({{"sampleRate", value.toInt()}});
  } else if (id == QLatin1String(audio_row::monitorAudio)) {
    // The row says whether the sound is heard, the phone slot whether it is muted, so true becomes
    // setAudioMuted(false).
    phone->setAudioMuted(!value.toBool());
  }
}

void AudioPanelModel::activate(const QString& id) {
  if (id == QLatin1String(audio_row::useMicrophone)) {
    // Looked up again at this moment; if there is no virtual microphone, nothing is selected.
    if (const auto microphone = controller_.audio().virtualMicrophone()) {
      toolkit::detached(&controller_.audio(), &ReceiverAudio::select, std::optional<std::string>(microphone->deviceId));
    }
  } else if (id == QLatin1String(audio_row::createMicrophone)) {
    toolkit::detached(&controller_.audio(), &ReceiverAudio::createVirtualMicrophone);
  } else if (id == QLatin1String(audio_row::refresh)) {
    toolkit::detached(&controller_.audio(), &ReceiverAudio::refresh);
  }
}

}  // namespace tavio::app
