#include "models/control_bar.h"

#include "models/stage_text.h"

namespace tavio::app {

std::vector<ControlBarItem> controlBarItems(const lumacast::TavioStrings& strings, const ControlBarState& state,
                                            const lumacast::DeviceCaps& caps) {
  const auto t = [&](const char* key) { return strings.t(QLatin1String(key)); };
  std::vector<ControlBarItem> items = {
      {ControlButton::virtualCamera,
       t(state.virtualCameraRunning ? "virtualCameraOn" : "virtualCameraOff"),
       state.virtualCameraRunning,
       !state.virtualCameraRunning,
       {}},
      {ControlButton::record, t(state.recording ? "stopRecording" : "record"), false, state.recording,
       state.recording && !state.finishingRecording ? recordingTime(state.recordSeconds) : QString(),
       state.recording && state.finishingRecording},
      {ControlButton::snapshot, t("snapshot"), false, false, {}},
      {ControlButton::mute, t(state.micMuted ? "unmute" : "mute"), state.micMuted, state.micMuted, {}},
      {ControlButton::pause, t(state.paused ? "resume" : "pause"), state.paused, state.paused, {}},
      {ControlButton::mirror, t("mirror"), state.mirrored, false, {}},
      {ControlButton::rotate, t("rotate"), false, false, {}},
  };
  if (showsSwitchCamera(caps)) items.push_back({ControlButton::switchCamera, t("switchCamera"), false, false, {}});
  items.push_back({ControlButton::torch, t("torch"), state.torch, state.torch, {}});
  return items;
}

// The remainder wraps a full turn: 270 + 90 = 360 gives 0.
int nextRotation(int degrees) { return (degrees + 90) % 360; }

}  // namespace tavio::app
