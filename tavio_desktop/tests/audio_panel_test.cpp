// The audio panel: its rows decided from plain input in both languages, and its model in front of
// a real controller whose phone's media and engine are faked, reaching the phone and the controller.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "test_strings.h"
#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "rows/audio_panel.h"
#include "models/audio_panel_model.h"
#include "panel_rows_support.h"

using tavio::app::AudioPanelInput;
using tavio::app::AudioPanelModel;
using tavio::app::AudioPanelPhone;
using tavio::app::audioPanelSections;
using tavio::app::findRow;
using tavio::app::PanelRow;
using tavio::app::PanelSection;
using tavio::app::RowKind;
using testsupport::labelsOf;
using testsupport::rowIds;
namespace audio_row = tavio::app::audio_row;

namespace {

using testsupport::kEnglish;

// Turkish strings beside the English ones, used where a test has to show that the fixed texts
// follow the language while device names do not.
const lumacast::TavioStrings tr(QStringLiteral("tr"));

// This label is 35 characters long, one over what a drop-down option keeps whole. The tests that
// use this device compare ids, so the shortened label does not matter to them.
const lumacast::MediaDeviceInfo speakers{"alsa_output.pci-0000_00_1f.3.analog-stereo", "audiooutput",
                                         "Built-in Audio Analog Stereo Output"};
// Listed as an audiooutput in spite of its name: it is chosen in the output list just like the
// speakers, and the phone's sound played into it is what makes the phone usable as a system
// microphone.
const lumacast::MediaDeviceInfo microphone{"tavio_microphone", "audiooutput", "Tavio Microphone"};

// A default input has no phone, no outputs and no selection, so this is the least the panel can
// show. The size is asserted, not just expected, because the next line indexes the first section.
TEST(AudioPanelTest, WithoutAnActivePhoneOnlyTheOutputSectionShows) {
  const auto sections = audioPanelSections(kEnglish, AudioPanelInput{});
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].title, "Microphone output device");
  EXPECT_EQ(rowIds(sections), (QStringList{"micOutput", "micOutputHint", "createMicrophone", "refresh"}));
  // findRow answers with a pointer that is null when no row has the id. Reading through it here
  // relies on micOutput being among the ids checked just above.
  const PanelRow* output = findRow(sections, audio_row::micOutput);
  EXPECT_EQ(output->kind, RowKind::Dropdown);
  // With no output chosen the value is an empty string. The "System default" option carries the
  // same empty string, so the drop-down has that entry selected instead of showing nothing.
  EXPECT_EQ(output->value, QString());
  EXPECT_EQ(labelsOf(*output), QStringList{"System default"});
  EXPECT_EQ(findRow(sections, audio_row::micOutputHint)->title,
            "Pick \"Tavio Microphone\" to use the phone as a system microphone.");
  EXPECT_EQ(findRow(sections, audio_row::refresh)->title, "Refresh");
}

// With a phone present its section comes first and the output section moves to second place. The
// stereo row depends on what the phone can do, the others are there in both cases.
TEST(AudioPanelTest, PhoneSectionFollowsTheActivePhone) {
  struct Case {
    bool stereoMic;
    bool audioMuted;
    lumacast::AudioSampleRate rate;
    QStringList rows;
  };
  const Case cases[] = {
      {false, false, lumacast::AudioSampleRate::high, {"micMuted", "sampleRate", "monitorAudio"}},
      {true, true, lumacast::AudioSampleRate::medium, {"micMuted", "stereo", "sampleRate", "monitorAudio"}},
  };
  for (const Case& c : cases) {
    AudioPanelInput input;
    AudioPanelPhone phone;
    // The mute and stereo settings are on in both cases. The stereo row missing from the first
    // case is therefore due to stereoMic being false, not to the setting.
    phone.settings.micMuted = true;
    phone.settings.stereo = true;
    phone.settings.sampleRate = c.rate;
    phone.stereoMic = c.stereoMic;
    phone.audioMuted = c.audioMuted;
    input.phone = phone;
    const auto sections = audioPanelSections(kEnglish, input);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "Phone");
    // Gathered from the first section by hand, since rowIds would run on into the output section's
    // rows.
    QStringList phoneRows;
    for (const PanelRow& row : sections[0].rows) phoneRows << row.id;
    EXPECT_EQ(phoneRows, c.rows);
    EXPECT_EQ(findRow(sections, audio_row::micMuted)->value, true);
    EXPECT_EQ(findRow(sections, audio_row::micMuted)->title, "Phone microphone muted");
    const PanelRow* rate = findRow(sections, audio_row::sampleRate);
    // Value and options both count in hertz, which is how the selection is matched: the option
    // labelled "44.1 kHz" carries 44100, not 44.1.
    EXPECT_EQ(rate->value, lumacast::hz(c.rate));
    EXPECT_EQ(labelsOf(*rate), (QStringList{"16 kHz", "44.1 kHz", "48 kHz"}));
    EXPECT_EQ(rate->options[1].value, 44100);
    const PanelRow* play = findRow(sections, audio_row::monitorAudio);
    EXPECT_EQ(play->title, "Play phone audio");
    // The row is worded the other way round from the state behind it: audioMuted false shows the
    // switch on, audioMuted true shows it off.
    EXPECT_EQ(play->value, !c.audioMuted);
  }
}

// Checks both sides of the limit. A label of 34 characters stays whole; one of 35 becomes its
// first 33 characters and an ellipsis, 34 in all, so a shortened label is no longer than the
// longest whole one.
TEST(AudioPanelTest, OutputLabelsAreShortenedPastThirtyFourCharacters) {
  const QString label34 = QStringLiteral("Built-in Audio Analog Stereo Outpu");
  const QString label35 = QStringLiteral("Built-in Audio Analog Stereo Output");
  // Guards the literals themselves: an edit that changed their length would move the test off the
  // boundary without any other check noticing.
  ASSERT_EQ(label34.size(), 34);
  ASSERT_EQ(label35.size(), 35);
  const std::vector<lumacast::MediaDeviceInfo> outputs{
      {"a", "audiooutput", label34.toStdString()}, {"b", "audiooutput", label35.toStdString()}};
  // Two outputs give three options, because the system default is put in front of the devices.
  const auto options = tavio::app::audioOutputOptions(tr, outputs);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].value, QString());
  EXPECT_EQ(options[0].label, "Sistem varsayılanı");
  EXPECT_EQ(options[1].value, "a");
  EXPECT_EQ(options[1].label, label34);
  EXPECT_EQ(options[2].value, "b");
  EXPECT_EQ(options[2].label, label35.left(33) + QChar(0x2026));
}

// Two questions decide the row: is the microphone listed, and is it selected. Not listed gives the
// create row, listed but not selected gives the use row, and listed and selected gives neither.
TEST(AudioPanelTest, TheMicrophoneRowCreatesOrAppliesTheTavioMicrophone) {
  struct Case {
    bool microphoneListed;
    std::optional<std::string> selected;
    QStringList rows;
  };
  const Case cases[] = {
      {false, std::nullopt, {"micOutput", "micOutputHint", "createMicrophone", "refresh"}},
      {false, speakers.deviceId, {"micOutput", "micOutputHint", "createMicrophone", "refresh"}},
      {true, std::nullopt, {"micOutput", "micOutputHint", "useMicrophone", "refresh"}},
      {true, speakers.deviceId, {"micOutput", "micOutputHint", "useMicrophone", "refresh"}},
      {true, microphone.deviceId, {"micOutput", "micOutputHint", "refresh"}},
  };
  for (const Case& c : cases) {
    AudioPanelInput input;
    input.outputs = {speakers};
    // The input names the microphone apart from the list of outputs, so both are filled together
    // to agree with each other.
    if (c.microphoneListed) {
      input.outputs.push_back(microphone);
      input.virtualMicrophone = microphone;
    }
    input.outputId = c.selected;
    const auto sections = audioPanelSections(kEnglish, input);
    EXPECT_EQ(rowIds(sections), c.rows) << c.selected.value_or("none");
    EXPECT_EQ(findRow(sections, audio_row::micOutput)->value, QString::fromStdString(c.selected.value_or("")));
    // These blocks check the texts only where the row exists. Whether it should exist is settled
    // by the id list above, so a missing row cannot slip through here.
    if (const PanelRow* create = findRow(sections, audio_row::createMicrophone)) {
      EXPECT_EQ(create->kind, RowKind::Action);
      EXPECT_EQ(create->title, "Create Tavio Microphone");
      EXPECT_EQ(create->subtitle,
                "Tavio Microphone is not set up yet. Create it to use the phone as a system microphone.");
    }
    if (const PanelRow* use = findRow(sections, audio_row::useMicrophone)) {
      EXPECT_EQ(use->kind, RowKind::Action);
      EXPECT_EQ(use->title, "Tavio Microphone");
      EXPECT_EQ(use->subtitle, "Apply");
      EXPECT_EQ(use->icon, "mic");
    }
  }
}

// The model in front of a controller whose engine lists the outputs the test gives it.
class AudioPanelModelTest : public ControllerMediaTest {
 protected:
  // Kept in the fixture so that it outlives the model each test builds on its stack, and so that a
  // test can switch the language under a live model.
  lumacast::UiStrings strings{QStringLiteral("en")};
};


TEST_F(AudioPanelModelTest, ChoicesReachTheControllerAndTheEngine) {
  AudioPanelModel model(*controller, strings);
  QSignalSpy changed(&model, &AudioPanelModel::changed);
  EXPECT_EQ(rowIds(model.sections()), (QStringList{"micOutput", "micOutputHint", "createMicrophone", "refresh"}));

  // Changing the engine's list does nothing to the rows by itself. The refresh row makes the
  // controller ask again, and the answer comes through the event loop, hence the wait.
  engine.devices = {speakers, microphone};
  model.activate(audio_row::refresh);
  ASSERT_TRUE(waitUntil([&] { return controller->audio().outputs().size() == 2; }));
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(rowIds(model.sections()), (QStringList{"micOutput", "micOutputHint", "useMicrophone", "refresh"}));

  model.activate(audio_row::useMicrophone);
  // Only the controller's id is waited for. The engine and the store are then read at once, so
  // both must already hold the new device when that id changes.
  ASSERT_TRUE(waitUntil([&] { return controller->audio().outputId() == microphone.deviceId; }));
  EXPECT_EQ(engine.selected.back(), microphone.deviceId);
  EXPECT_EQ(store->audioOutputId(), microphone.deviceId);
  EXPECT_EQ(rowIds(model.sections()), (QStringList{"micOutput", "micOutputHint", "refresh"}));

  model.set(audio_row::micOutput, QString::fromStdString(speakers.deviceId));
  ASSERT_TRUE(waitUntil([&] { return controller->audio().outputId() == speakers.deviceId; }));
  // The default output has three forms on its way: an empty string from the row, no id in the
  // controller, and an empty id handed to the engine.
  model.set(audio_row::micOutput, QString());
  ASSERT_TRUE(waitUntil([&] { return !controller->audio().outputId(); }));
  EXPECT_EQ(engine.selected.back(), "");

  // A refused device is a notice.
  engine.selectError = "no such sink";
  // The engine's own error text travels on as the notice's detail, while the key tells which
  // message to show.
  model.set(audio_row::micOutput, QString::fromStdString(speakers.deviceId));
  ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices.back().key, "audioOutputFailed");
  EXPECT_EQ(notices.back().detail, QString("no such sink"));

  // Cleared so that signals from the earlier steps do not count. Nothing is waited for afterwards,
  // so the signal has to come from within setLanguage.
  changed.clear();
  strings.setLanguage("tr");
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(model.sections().front().rows.front().title, "Mikrofon çıkış cihazı");
}

TEST_F(AudioPanelModelTest, PhoneRowsReachTheActivePhone) {
  AudioPanelModel model(*controller, strings);
  auto phone = joinWithStream("p");
  ASSERT_TRUE(waitUntil([&] { return rowIds(model.sections()).contains("micMuted"); }));

  // Each control message is taken before the next value is set, so a patch can be matched to its
  // row, and each holds just the one key that changed.
  model.set(audio_row::micMuted, true);
  const auto muted = phone->waitFor("control");
  ASSERT_TRUE(muted);
  EXPECT_EQ((*muted)["patch"], (nlohmann::json{{"micMuted", true}})) << muted->dump();
  model.set(audio_row::sampleRate, 44100);
  const auto rate = phone->waitFor("control");
  ASSERT_TRUE(rate);
  EXPECT_EQ((*rate)["patch"], (nlohmann::json{{"sampleRate", 44100}})) << rate->dump();

  // Playing the phone's sound here is the slot's own switch: its audio tracks go off.
  model.set(audio_row::monitorAudio, false);
  // Turning the switch off sets audioMuted to true. It is read without a wait, because this takes
  // effect in the call and not after an answer from the phone.
  EXPECT_TRUE(controller->phones().active()->audioMuted());
  EXPECT_EQ(rowIds(model.sections()).count("monitorAudio"), 1);
  EXPECT_EQ(model.sections().front().rows.back().value, false);
}

TEST_F(AudioPanelModelTest, CreatingTheMicrophoneWithoutASoundServerIsANotice) {
  // A sound server address where none answers (named, so that no client starts one of its own).
  QTemporaryDir runtime;
  const QByteArray oldServer = qgetenv("PULSE_SERVER");
  // The path lies in a new temporary directory where nothing creates it, so connecting has to fail
  // whatever sound server the machine runs.
  qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(runtime.filePath("none")));
  AudioPanelModel model(*controller, strings);
  model.activate(audio_row::createMicrophone);
  // The outcome is kept and asserted later: a failed ASSERT returns from the test at once, which
  // would leave the changed variable behind for the rest of the process.
  const bool posted = waitUntil([&] { return !notices.empty(); }, 30s);
  // qgetenv gives an empty array for an unset variable, so empty is restored by removing the
  // variable.
  if (oldServer.isEmpty()) {
    qunsetenv("PULSE_SERVER");
  } else {
    qputenv("PULSE_SERVER", oldServer);
  }
  ASSERT_TRUE(posted);
  EXPECT_EQ(notices.back().key, "microphoneFailed");
  EXPECT_TRUE(notices.back().error);
  EXPECT_FALSE(notices.back().detail.value_or("").isEmpty());
  // A failed attempt changes no rows: the create row stays, so it can be tried again.
  EXPECT_EQ(rowIds(model.sections()), (QStringList{"micOutput", "micOutputHint", "createMicrophone", "refresh"}));
}

}  // namespace
