// The control bar's buttons: order, tooltips in both languages, selected state, icons by state,
// the record button's time, the switch-camera button by lens count, the names screen readers read,
// and the rotation step.
#include <gtest/gtest.h>

#include "test_strings.h"
#include "rows/control_bar.h"

using tavio::app::ControlBarItem;
using tavio::app::ControlBarState;
using tavio::app::ControlButton;

namespace {

using testsupport::kEnglish;


// Only the number of lenses matters to these tests; the ids "0", "1" and so on just tell them
// apart. A count of 0 leaves the list empty.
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
  // The whole list is compared, so order, tooltip, selected look, icon and time text are all
  // pinned. The busy flag is left out here and takes its default.
  const std::vector<ControlBarItem> expected = {
      {ControlButton::virtualCamera, "Virtual camera off", false, "video-off", {}},
      {ControlButton::record, "Record", false, "record", {}},
      {ControlButton::snapshot, "Snapshot", false, "snapshot", {}},
      {ControlButton::mute, "Mute", false, "mic", {}},
      {ControlButton::pause, "Pause", false, "pause", {}},
      {ControlButton::mirror, "Mirror", false, "mirror", {}},
      {ControlButton::rotate, "Rotate", false, "rotate", {}},
      {ControlButton::switchCamera, "Switch camera", false, "switch-camera", {}},
      {ControlButton::torch, "Torch", false, "torch-off", {}},
  };
  EXPECT_EQ(tavio::app::controlBarItems(kEnglish, {}, capsWithLenses(2)), expected);
}

TEST(ControlBarTest, EverythingOnWhileRecordingForOverAnHour) {
  ControlBarState state;
  state.virtualCameraRunning = true;
  state.recording = true;
  // Minutes are not carried into hours: 3725 = 62 * 60 + 5, so the button shows "62:05" and not
  // "1:02:05".
  state.recordSeconds = 3725;
  state.micMuted = true;
  state.paused = true;
  state.mirrored = true;
  state.torch = true;
  // Recording changes the record button's tooltip, icon and time but not its selected look.
  // Snapshot, rotate and switch camera read the same as on the idle bar. Empty caps still give the
  // switch-camera button.
  const std::vector<ControlBarItem> expected = {
      {ControlButton::virtualCamera, "Virtual camera on", true, "video", {}},
      {ControlButton::record, "Stop recording", false, "stop", "62:05"},
      {ControlButton::snapshot, "Snapshot", false, "snapshot", {}},
      {ControlButton::mute, "Unmute", true, "mic-off", {}},
      {ControlButton::pause, "Resume", true, "play", {}},
      {ControlButton::mirror, "Mirror", true, "mirror", {}},
      {ControlButton::rotate, "Rotate", false, "rotate", {}},
      {ControlButton::switchCamera, "Switch camera", false, "switch-camera", {}},
      {ControlButton::torch, "Torch", true, "torch", {}},
  };
  EXPECT_EQ(tavio::app::controlBarItems(kEnglish, state, capsWithLenses(0)), expected);
}

// Each switch changes its own button alone: a different icon (a lit torch is never drawn like an
// unlit one) and, where the button shows the state, the selected look.
TEST(ControlBarTest, EachStateChangesItsButtonsIconAndNothingElse) {
  struct Case {
    // A pointer to member lets one loop set a different flag in a fresh state for each case, so no
    // flag carries over to the next.
    bool ControlBarState::*flag;
    ControlButton button;
    bool selects;
  };
  // Mirror is left out because its icon is "mirror" both on and off, as the two lists above show;
  // only its selected look changes, so it would fail the icon check below.
  const Case cases[] = {
      {&ControlBarState::virtualCameraRunning, ControlButton::virtualCamera, true},
      {&ControlBarState::recording, ControlButton::record, false},
      {&ControlBarState::micMuted, ControlButton::mute, true},
      {&ControlBarState::paused, ControlButton::pause, true},
      {&ControlBarState::torch, ControlButton::torch, true},
  };
  // The baseline uses the same two lenses as the bars compared with it, so any difference comes
  // from the flag alone.
  const auto idle = tavio::app::controlBarItems(kEnglish, {}, capsWithLenses(2));
  for (const auto& c : cases) {
    ControlBarState state;
    state.*(c.flag) = true;
    const auto on = tavio::app::controlBarItems(kEnglish, state, capsWithLenses(2));
    // The loop reads both lists at the same index, so they must be equally long before it starts.
    ASSERT_EQ(on.size(), idle.size());
    for (std::size_t i = 0; i < on.size(); ++i) {
      // The button under test must change its icon and be selected only where the case says so;
      // the others must keep both as they were. The stream output names the flag's button and the
      // position that changed.
      if (on[i].button == c.button) {
        EXPECT_NE(on[i].icon, idle[i].icon) << static_cast<int>(c.button);
        EXPECT_EQ(on[i].selected, c.selects) << static_cast<int>(c.button);
        EXPECT_FALSE(idle[i].selected) << static_cast<int>(c.button);
      } else {
        EXPECT_EQ(on[i].icon, idle[i].icon) << static_cast<int>(c.button) << " changed " << i;
        EXPECT_EQ(on[i].selected, idle[i].selected) << static_cast<int>(c.button) << " changed " << i;
      }
    }
  }
}

TEST(ControlBarTest, RecordButtonIsBusyWithoutItsTimeWhileTheMovieIsFinished) {
  ControlBarState state;
  state.recording = true;
  state.recordSeconds = 65;
  // Index 1 is the record button. The item is copied, because the returned list is a temporary
  // that ends with this statement.
  const ControlBarItem recording = tavio::app::controlBarItems(kEnglish, state, capsWithLenses(0))[1];
  EXPECT_EQ(recording, (ControlBarItem{ControlButton::record, "Stop recording", false, "stop", "01:05", false}));
  // Only this flag changes; recording stays true and recordSeconds stays 65. The "01:05" must
  // still disappear and busy be set, while tooltip and icon stay as they were during recording.
  state.finishingRecording = true;
  const ControlBarItem finishing = tavio::app::controlBarItems(kEnglish, state, capsWithLenses(0))[1];
  EXPECT_EQ(finishing, (ControlBarItem{ControlButton::record, "Stop recording", false, "stop", {}, true}));
  // No other button is ever busy.
  for (const auto& item : tavio::app::controlBarItems(kEnglish, state, capsWithLenses(2))) {
    // Checks both directions at once: record has to be busy, and every other item must not be.
    EXPECT_EQ(item.busy, item.button == ControlButton::record) << static_cast<int>(item.button);
  }
}

TEST(ControlBarTest, SwitchCameraOnlyWithoutLensesOrWithTwoOrMore) {
  // Exactly one lens is the only count that hides the button. An empty lens list shows it just as
  // 2 or 4 do, so a plain "more than one" test would be wrong here.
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
  // Compares every position, so a tooltip left in English in the Turkish bar fails with its index.
  for (std::size_t i = 0; i < english.size(); ++i) EXPECT_NE(turkish[i].tooltip, english[i].tooltip) << i;
}

// A screen reader hears what each button does and shows: the tooltip, but the microphone's
// action and the recording's state with its time.
TEST(ControlBarTest, AccessibleNamesSayTheActionAndState) {
  struct Case {
    ControlBarState state;
    // One name per button, in the order of the bar. Nine is its length with two lenses; with a
    // single lens the switch-camera button would be missing and the later names would no longer
    // line up.
    const char* english[9];
    const char* turkish[9];
  };
  ControlBarState recording;
  recording.recording = true;
  recording.recordSeconds = 42;
  recording.micMuted = true;
  recording.virtualCameraRunning = true;
  // A copy of the recording state, so recording is still true and the 42 seconds are still set.
  // "Saving recording" without a time therefore shows that finishing wins over recording.
  ControlBarState finishing = recording;
  finishing.finishingRecording = true;
  const Case cases[] = {
      {{},
       {"Virtual camera off", "Start recording", "Snapshot", "Mute microphone", "Pause", "Mirror", "Rotate",
        "Switch camera", "Torch"},
       {"Sanal kamera kapalı", "Kaydı başlat", "Fotoğraf", "Mikrofonu kapat", "Duraklat", "Aynala", "Döndür",
        "Kamerayı değiştir", "El feneri"}},
      {recording,
       {"Virtual camera on", "Recording, 00:42", "Snapshot", "Unmute microphone", "Pause", "Mirror", "Rotate",
        "Switch camera", "Torch"},
       {"Sanal kamera açık", "Kaydediliyor, 00:42", "Fotoğraf", "Mikrofonu aç", "Duraklat", "Aynala", "Döndür",
        "Kamerayı değiştir", "El feneri"}},
      {finishing,
       {"Virtual camera on", "Saving recording", "Snapshot", "Unmute microphone", "Pause", "Mirror", "Rotate",
        "Switch camera", "Torch"},
       {"Sanal kamera açık", "Video kaydediliyor", "Fotoğraf", "Mikrofonu aç", "Duraklat", "Aynala", "Döndür",
        "Kamerayı değiştir", "El feneri"}},
  };
  const lumacast::TavioStrings turkish(QStringLiteral("tr"));
  for (const Case& c : cases) {
    const auto items = tavio::app::controlBarItems(kEnglish, c.state, capsWithLenses(2));
    const auto turkishItems = tavio::app::controlBarItems(turkish, c.state, capsWithLenses(2));
    // Keeps the index within the nine names of each array.
    ASSERT_EQ(items.size(), 9u);
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The state is passed along with the item because the names say more than the tooltips: idle
      // "Record" is read as "Start recording", "Mute" as "Mute microphone", and during recording
      // the time is added, as in "Recording, 00:42".
      EXPECT_EQ(tavio::app::accessibleName(kEnglish, items[i], c.state), c.english[i]) << i;
      EXPECT_EQ(tavio::app::accessibleName(turkish, turkishItems[i], c.state), c.turkish[i]) << i;
    }
  }
}

TEST(ControlBarTest, RotationStepsAQuarterAndWraps) {
  // The step after 270 gives 0 rather than 360, so starting from 0 the angle stays one of 0, 90,
  // 180 and 270.
  const std::pair<int, int> cases[] = {{0, 90}, {90, 180}, {180, 270}, {270, 0}};
  for (const auto& [current, next] : cases) EXPECT_EQ(tavio::app::nextRotation(current), next) << current;
}

}  // namespace
