/*
 * Derives the control bar from a state snapshot and the device's capabilities. controlBarItems
 * gives each button its look, and accessibleName later takes one of those items with the state to
 * name it for screen readers. Both read the recording flags, so they should be given the same
 * state or the spoken name can disagree with the icon.
 */
#include "rows/control_bar.h"

#include "rows/stage_text.h"

namespace tavio::app {

std::vector<ControlBarItem> controlBarItems(const lumacast::TavioStrings& strings, const ControlBarState& state,
                                            const lumacast::DeviceCaps& caps) {
  const auto t = [&](const char* key) { return strings.t(QLatin1String(key)); };
  const auto icon = [](const char* name) { return QString::fromLatin1(name); };
  // The list order is the bar order. Record is never marked selected; its icon and label carry the
  // state instead. While a movie is being finished the elapsed time gives way to the busy flag,
  // which needs both recording flags set: finishingRecording alone leaves the button looking idle.
  std::vector<ControlBarItem> items = {
      {ControlButton::virtualCamera, t(state.virtualCameraRunning ? "virtualCameraOn" : "virtualCameraOff"),
       state.virtualCameraRunning, icon(state.virtualCameraRunning ? "video" : "video-off"), {}},
      {ControlButton::record, t(state.recording ? "stopRecording" : "record"), false,
       icon(state.recording ? "stop" : "record"),
       state.recording && !state.finishingRecording ? recordingTime(state.recordSeconds) : QString(),
       state.recording && state.finishingRecording},
      {ControlButton::snapshot, t("snapshot"), false, icon("snapshot"), {}},
      {ControlButton::mute, t(state.micMuted ? "unmute" : "mute"), state.micMuted,
       icon(state.micMuted ? "mic-off" : "mic"), {}},
      {ControlButton::pause, t(state.paused ? "resume" : "pause"), state.paused, icon(state.paused ? "play" : "pause"),
       {}},
      {ControlButton::mirror, t("mirror"), state.mirrored, icon("mirror"), {}},
      {ControlButton::rotate, t("rotate"), false, icon("rotate"), {}},
  };
  // Added between rotate and torch, so torch stays last whether or not this button is shown.
  if (showsSwitchCamera(caps))
    items.push_back({ControlButton::switchCamera, t("switchCamera"), false, icon("switch-camera"), {}});
  items.push_back({ControlButton::torch, t("torch"), state.torch, icon(state.torch ? "torch" : "torch-off"), {}});
  return items;
}

QString accessibleName(const lumacast::TavioStrings& strings, const ControlBarItem& item,
                       const ControlBarState& state) {
  const auto t = [&](const char* key, const QVariantMap& args = {}) { return strings.t(QLatin1String(key), args); };
  switch (item.button) {
    case ControlButton::mute:
      return t(state.micMuted ? "unmuteMicrophone" : "muteMicrophone");
    case ControlButton::record:
      if (!state.recording) return t("startRecording");
      if (state.finishingRecording) return t("savingRecording");
      // Reached only while recording and not yet finishing, the same condition under which the
      // button's label shows the time.
      return t("recordingElapsed", {{QStringLiteral("time"), recordingTime(state.recordSeconds)}});
    default:
      return item.tooltip;
  }
}

// The remainder wraps the last quarter turn: 270 + 90 = 360 becomes 0.
int nextRotation(int degrees) { return (degrees + 90) % 360; }

}  // namespace tavio::app
