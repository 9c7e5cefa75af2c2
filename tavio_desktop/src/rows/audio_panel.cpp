/*
 * Turns a snapshot of the audio state into panel sections without keeping any state of its own.
 * audioPanelSections puts the phone's section first when a phone is active, then the output
 * section, which is there in either case. Each drop-down takes its value and its options' keys
 * from the same form, so the current choice can be found among the options.
 */
#include "rows/audio_panel.h"

#include "rows/device_label.h"
#include "rows/row_makers.h"

namespace tavio::app {

namespace {

PanelSection phoneSection(const lumacast::TavioStrings& strings, const AudioPanelPhone& phone) {
  PanelSection section{strings.t(QStringLiteral("phone")), {}};
  section.rows.push_back(
      makeRow(RowKind::Switch, audio_row::micMuted, strings.t(QStringLiteral("micMuted")), phone.settings.micMuted));
  if (phone.stereoMic) {
    section.rows.push_back(
        makeRow(RowKind::Switch, audio_row::stereo, strings.t(QStringLiteral("stereo")), phone.settings.stereo));
  }
  PanelRow rate = makeRow(RowKind::Dropdown, audio_row::sampleRate, strings.t(QStringLiteral("sampleRate")),
                          lumacast::hz(phone.settings.sampleRate));
  rate.options = sampleRateOptions();
  section.rows.push_back(rate);
  // The switch means "heard here" while the field means "silenced", so audioMuted = false shows as
  // on. A value set from this row has to be inverted again before it reaches audioMuted.
  section.rows.push_back(
      makeRow(RowKind::Switch, audio_row::monitorAudio, strings.t(QStringLiteral("monitorAudio")), !phone.audioMuted));
  return section;
}

PanelSection outputSection(const lumacast::TavioStrings& strings, const AudioPanelInput& input) {
  PanelSection section{strings.t(QStringLiteral("micOutput")), {}};
  // With no output chosen the value is the empty text, the key of the first option in
  // audioOutputOptions, so the system default shows as selected.
  PanelRow output = makeRow(RowKind::Dropdown, audio_row::micOutput, strings.t(QStringLiteral("micOutput")),
                            QString::fromStdString(input.outputId.value_or(std::string())));
  output.options = audioOutputOptions(strings, input.outputs);
  section.rows.push_back(output);
  section.rows.push_back(
      makeRow(RowKind::Text, audio_row::micOutputHint, strings.t(QStringLiteral("micOutputHint"))));
  // Three cases: no virtual microphone offers to create one, one that is not the current output
  // offers to use it, and one already in use adds no row. An unset outputId compares unequal to
  // any device id, so the offer also appears on the system default.
  if (!input.virtualMicrophone) {
    section.rows.push_back(makeAction(audio_row::createMicrophone, strings.t(QStringLiteral("installBlackHole")),
                                      QStringLiteral("plus"), strings.t(QStringLiteral("blackHoleMissing"))));
  } else if (input.virtualMicrophone->deviceId != input.outputId) {
    section.rows.push_back(makeAction(audio_row::useMicrophone, QString::fromStdString(input.virtualMicrophone->label),
                                      QStringLiteral("mic"), strings.t(QStringLiteral("apply"))));
  }
  section.rows.push_back(
      makeAction(audio_row::refresh, strings.t(QStringLiteral("refresh")), QStringLiteral("refresh")));
  return section;
}

}  // namespace

std::vector<PanelOption> audioOutputOptions(const lumacast::TavioStrings& strings,
                                            const std::vector<lumacast::MediaDeviceInfo>& outputs) {
  std::vector<PanelOption> options{{QString(), strings.t(QStringLiteral("systemDefault"))}};
  for (const lumacast::MediaDeviceInfo& device : outputs) {
    options.push_back({QString::fromStdString(device.deviceId), shortDeviceLabel(QString::fromStdString(device.label))});
  }
  return options;
}

std::vector<PanelOption> sampleRateOptions() {
  using lumacast::AudioSampleRate;
  std::vector<PanelOption> options;
  // The keys come from the same hz() that gives phoneSection its value; changing one alone would
  // leave the drop-down without a match.
  for (const AudioSampleRate rate : {AudioSampleRate::low, AudioSampleRate::medium, AudioSampleRate::high}) {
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
