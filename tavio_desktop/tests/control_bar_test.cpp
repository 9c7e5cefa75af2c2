// The control bar's buttons: order, tooltips in both languages, selected state, second icons,
// the record button's time, the switch-camera button by lens count, and the rotation step.
#include <gtest/gtest.h>

#include "models/control_bar.h"

using tavio::app::ControlBarItem;
using tavio::app::ControlBarState;
using tavio::app::ControlButton;

namespace {

const lumacast::TavioStrings kEnglish(QStringLiteral("en"));

lumacast::DeviceCaps capsWithLenses(int count) {
  lumacast::DeviceCaps caps;
  for (int i = 0; i < count; ++i) {
    lumacast::LensInfo lens;
    lens.id = std::to_string(i);
    caps.lenses.push_back(lens);
  }
  return caps;
}

TEST(ControlBarTest, IdleBarWithTwoLenses) {
  const std::vector<ControlBarItem> expected = {
      {ControlButton::virtualCamera, "Virtual camera off", false, true, {}},
      {ControlButton::record, "Record", false, false, {}},
      {ControlButton::snapshot, "Snapshot", false, false, {}},
      {ControlButton::mute, "Mute", false, false, {}},
      {ControlButton::pause, "Pause", false, false, {}},
      {ControlButton::mirror, "Mirror", false, false, {}},
      {ControlButton::rotate, "Rotate", false, false, {}},
      {ControlButton::switchCamera, "Switch camera", false, false, {}},
      {ControlButton::torch, "Torch", false, false, {}},
  };
  EXPECT_EQ(tavio::app::controlBarItems(kEnglish, {}, capsWithLenses(2)), expected);
}

TEST(ControlBarTest, EverythingOnWhileRecordingForOverAnHour) {
  ControlBarState state;
  state.virtualCameraRunning = true;
  state.recording = true;
  state.recordSeconds = 3725;
  state.micMuted = true;
  state.paused = true;
  state.mirrored = true;
  state.torch = true;
  const std::vector<ControlBarItem> expected = {
      {ControlButton::virtualCamera, "Virtual camera on", true, false, {}},
      {ControlButton::record, "Stop recording", false, true, "62:05"},
      {ControlButton::snapshot, "Snapshot", false, false, {}},
      {ControlButton::mute, "Unmute", true, true, {}},
      {ControlButton::pause, "Resume", true, true, {}},
      {ControlButton::mirror, "Mirror", true, false, {}},
      {ControlButton::rotate, "Rotate", false, false, {}},
      {ControlButton::switchCamera, "Switch camera", false, false, {}},
      {ControlButton::torch, "Torch", true, true, {}},
  };
  EXPECT_EQ(tavio::app::controlBarItems(kEnglish, state, capsWithLenses(0)), expected);
}

TEST(ControlBarTest, RecordButtonIsBusyWithoutItsTimeWhileTheMovieIsFinished) {
  ControlBarState state;
  state.recording = true;
  state.recordSeconds = 65;
  const ControlBarItem recording = tavio::app::controlBarItems(kEnglish, state, capsWithLenses(0))[1];
  EXPECT_EQ(recording, (ControlBarItem{ControlButton::record, "Stop recording", false, true, "01:05", false}));
  state.finishingRecording = true;
  const ControlBarItem finishing = tavio::app::controlBarItems(kEnglish, state, capsWithLenses(0))[1];
  EXPECT_EQ(finishing, (ControlBarItem{ControlButton::record, "Stop recording", false, true, {}, true}));
  // No other button is ever busy.
  for (const auto& item : tavio::app::controlBarItems(kEnglish, state, capsWithLenses(2))) {
    EXPECT_EQ(item.busy, item.button == ControlButton::record) << static_cast<int>(item.button);
  }
}

TEST(ControlBarTest, SwitchCameraOnlyWithoutLensesOrWithTwoOrMore) {
  for (int lenses : {0, 1, 2, 4}) {
    bool present = false;
    for (const auto& item : tavio::app::controlBarItems(kEnglish, {}, capsWithLenses(lenses))) {
      present = present || item.button == ControlButton::switchCamera;
    }
    EXPECT_EQ(present, lenses != 1) << lenses;
  }
}

TEST(ControlBarTest, TooltipsFollowTheLanguage) {
  const auto english = tavio::app::controlBarItems(kEnglish, {}, capsWithLenses(2));
  const auto turkish = tavio::app::controlBarItems(lumacast::TavioStrings(QStringLiteral("tr")), {}, capsWithLenses(2));
  ASSERT_EQ(turkish.size(), english.size());
  EXPECT_EQ(turkish[0].tooltip, "Sanal kamera kapalı");
  for (std::size_t i = 0; i < english.size(); ++i) EXPECT_NE(turkish[i].tooltip, english[i].tooltip) << i;
}

TEST(ControlBarTest, RotationStepsAQuarterAndWraps) {
  const std::pair<int, int> cases[] = {{0, 90}, {90, 180}, {180, 270}, {270, 0}};
  for (const auto& [current, next] : cases) EXPECT_EQ(tavio::app::nextRotation(current), next) << current;
}

}  // namespace
