// The stage's control bar: which buttons show, in order, with their tooltip in the language,
// whether each is drawn as selected, the icon each shows for its state, the record button's
// elapsed time and whether it is busy finishing a movie, each button's name for screen readers;
// and the next output rotation. Plain functions on values; any thread.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "lumacast_protocol/caps.h"
#include "lumacast_ui/tavio_strings.h"

namespace tavio::app {

enum class ControlButton { virtualCamera, record, snapshot, mute, pause, mirror, rotate, switchCamera, torch };

// What the bar is drawn from.
struct ControlBarState {
  bool virtualCameraRunning = false;
  bool recording = false;
  // The stopped recording's movie is still being finished.
  bool finishingRecording = false;
  double recordSeconds = 0;
  bool micMuted = false;
  bool paused = false;
  bool mirrored = false;
  bool torch = false;
};

struct ControlBarItem {
  ControlButton button;
  QString tooltip;
  bool selected = false;
  // The icon's name (lumacast_ui's icons) for the button's state: a button that switches
  // something shows it crossed out while it is off (virtual camera, torch) or muted (microphone);
  // record shows a stop square while recording, pause a play triangle while paused.
  QString icon;
  QString label;  // the elapsed time on the record button while recording
  // Working on the last press and taking no other: the record button while its movie is finished.
  bool busy = false;

  bool operator==(const ControlBarItem&) const = default;
};

std::vector<ControlBarItem> controlBarItems(const lumacast::TavioStrings& strings, const ControlBarState& state,
                                            const lumacast::DeviceCaps& caps);

// The button's name for screen readers: what pressing it does and what it shows, where the tooltip
// alone would not say ("Mute microphone"; "Recording, 00:42" while recording, "Saving recording"
// while its movie is finished); else the tooltip.
QString accessibleName(const lumacast::TavioStrings& strings, const ControlBarItem& item,
                       const ControlBarState& state);

// The rotate button turns the output a quarter clockwise.
int nextRotation(int degrees);

}  // namespace tavio::app
