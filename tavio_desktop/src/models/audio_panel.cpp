/*
 * Builds the audio panel as plain rows from one input value and keeps no state between calls.
 * audioPanelSections() puts the phone's section first when there is a phone, then the output
 * section; small helpers fill in the switch and action rows. A dropdown row carries its current
 * value beside its options, so both must be written in the same form for the current one to be
 * found.
 */
#include "models/audio_panel.h"


#include "models/device_label.h"

namespace tavio::app {

namespace {

QString text(const lumacast::TavioStrings& strings, const char* key) { return strings.t(QString::fromLatin1(key)); }

PanelRow switchRow(const QString& id, const QString& title, bool value) {
  PanelRow row;
  row.kind = RowKind::Switch;
  row.id = id;
  row.title = title;
  row.value = value;
  return row;
}

PanelRow actionRow(const QString& id, const QString& title, const QString& subtitle, const char* icon) {
  PanelRow row;
  row.kind = RowKind::Action;
  row.id = id;
  row.title = title;
  row.subtitle = subtitle;
  row.icon = QString::fromLatin1(icon);
  return row;
}

// The stereo switch appears only for a phone with stereoMic; the other three rows are always
// there.
PanelSection phoneSection(const lumacast::TavioStrings& strings, const AudioPanelPhone& phone) {
  PanelSection section{text(strings, "phone"), {}};
  section.rows.push_back(switchRow(audio_row::micMuted, text(strings, "micMuted"), phone.settings.micMuted));
  if (phone.stereoMic) section.rows.push_back(switchRow(audio_row::stereo, text(strings, "stereo"), phone.settings.stereo));
  PanelRow rate;
  rate.kind = RowKind::Dropdown;
  rate.id = audio_row::sampleRate;
  rate.title = text(strings, "sampleRate");
  // Made with hz(), like the values in sampleRateOptions(), so that the current rate matches an
  // option.
  rate.value = lumacast::hz(phone.settings.sampleRate);
  rate.options = sampleRateOptions();
  section.rows.push_back(rate);
  // Inverted: the row tells whether the sound is heard, the field whether it is muted, so
  // audioMuted true shows the switch off.
  section.rows.push_back(switchRow(audio_row::monitorAudio, text(strings, "monitorAudio"), !phone.audioMuted));
  return section;
}

PanelSection outputSection(const lumacast::TavioStrings& strings, const AudioPanelInput& input) {
  PanelSection section{text(strings, "micOutput"), {}};
  PanelRow output;
  output.kind = RowKind::Dropdown;
  output.id = audio_row::micOutput;
  output.title = text(strings, "micOutput");
  // No chosen output becomes an empty string, which is the value of the system default option.
  output.value = QString::fromStdString(input.outputId.value_or(std::string()));
  output.options = audioOutputOptions(strings, input.outputs);
  section.rows.push_back(output);
  PanelRow hint;
  // The kind stays at PanelRow's default, as this row only carries text.
  hint.id = audio_row::micOutputHint;
  hint.title = text(strings, "micOutputHint");
  section.rows.push_back(hint);
  // At most one of two buttons: create when there is no virtual microphone, use when there is one
  // that is not the chosen output. With microphone "a", output "b" gives the use button and output
  // "a" gives none; with no output chosen the empty optional compares unequal, so the button
  // shows.
  if (!input.virtualMicrophone) {
    section.rows.push_back(actionRow(audio_row::createMicrophone, text(strings, "installBlackHole"),
                                     text(strings, "blackHoleMissing"), "plus"));
  } else if (input.virtualMicrophone->deviceId != input.outputId) {
    section.rows.push_back(actionRow(audio_row::useMicrophone, QString::fromStdString(input.virtualMicrophone->label),
                                     text(strings, "apply"), "mic"));
  }
  section.rows.push_back(actionRow(audio_row::refresh, text(strings, "refresh"), QString(), "refresh"));
  return section;
}

}  // namespace

std::vector<PanelOption> audioOutputOptions(const lumacast::TavioStrings& strings,
                                            const std::vector<lumacast::MediaDeviceInfo>& outputs) {
  std::vector<PanelOption> options{{QString(), text(strings, "systemDefault")}};
  for (const lumacast::MediaDeviceInfo& device : outputs) {
    options.push_back({QString::fromStdString(device.deviceId), shortDeviceLabel(QString::fromStdString(device.label))});
  }
  return options;
}

std::vector<PanelOption> sampleRateOptions() {
  using lumacast::AudioSampleRate;
  std::vector<PanelOption> options;
  for (const AudioSampleRate rate : {AudioSampleRate::low, AudioSampleRate::medium, AudioSampleRate::high}) {
    // The label's bytes are passed with their length, so they need no closing zero.
    options.push_back({lumacast::hz(rate), QString::fromUtf8(lumacast::label(rate).data(),
                                                             static_cast<qsizetype>(lumacast::label(rate).size()))});
  }
  return options;
}

std::vector<PanelSection> audioPanelSections(const lumacast::TavioStrings& strings, const AudioPanelInput& input) {
  std::vector<PanelSection> sections;
  if (input.phone) sections.push_back(phoneSection(strings, *input.phone));
  sections.push_back(outputSection(strings, input));
  return sections;
}

}  // namespace tavio::app
