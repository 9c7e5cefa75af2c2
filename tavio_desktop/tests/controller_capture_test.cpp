// The controller's snapshots, recordings and audio output against a faked plug-in and engine:
// file names in the XDG folders, the recording's bit rate, time-lapse without sound, the poll
// keeping the recording state, and the notices with the native side's messages.
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include "controller_media_fixture.h"
#include "lumacast_protocol/quality.h"

namespace {

using lumacast::MediaDeviceInfo;

// Presses the controller's snapshot, recording and audio output controls and compares three
// things: the arguments the faked plug-in received, the controller's own state, and the notices it
// posted. The fake is steered by method name: an entry in errors makes that call fail, one in hold
// keeps its answer back in held until the test gives it, and statsReply is what the poll reads.
// Recording has a single toggle that starts when idle and stops when running, so the order of
// presses matters. Arguments are kept per method for the latest call, so a test reads them before
// that method is called again.
const toolkit::Map& recordArguments(const FakePlugin& plugin) { return plugin.arguments.at("startRecording").asMap(); }

TEST_F(ControllerMediaTest, SnapshotsInOneSecondGetTwoFilesInThePicturesFolder) {
  // Both snapshots must fall in one second: start at the beginning of one.
  ASSERT_TRUE(waitUntil([] { return QDateTime::currentDateTime().time().msec() < 300; }, 3s));
  // Awaiting each call completes the first snapshot before the second picks its name, and puts the
  // notices in the same order.
  await(controller->output().snapshot());
  await(controller->output().snapshot());
  // An ASSERT, because the lines below index notices[0] and notices[1].
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& notice : notices) {
    EXPECT_EQ(notice.key, "snapshotSaved");
    EXPECT_FALSE(notice.error);
    ASSERT_TRUE(notice.detail);
    EXPECT_TRUE(QFileInfo::exists(*notice.detail)) << notice.detail->toStdString();
    EXPECT_EQ(QFileInfo(*notice.detail).absolutePath(), dir.filePath("Pictures/Tavio"));
  }
  const QString first = QFileInfo(*notices[0].detail).fileName();
  const QString second = QFileInfo(*notices[1].detail).fileName();
  EXPECT_TRUE(QRegularExpression("^Tavio_\\d{8}_\\d{6}\\.png$").match(first).hasMatch()) << first.toStdString();
  // With equal timestamps only the suffix tells the files apart: a first name ending in
  // _101500.png gives a second ending in _101500-2.png. Without it both snapshots would share one
  // path.
  EXPECT_EQ(second, QString(first).replace(".png", "-2.png"));
  // The fake holds the arguments of the latest call, so this path belongs to the second snapshot.
  EXPECT_EQ(plugin.arguments.at("snapshot").asMap().find("path")->asString(), notices[1].detail->toStdString());
}

TEST_F(ControllerMediaTest, FailuresCarryTheNativeMessageAndLeaveNoFile) {
  // The text set here must come back unchanged as the notice's detail; the key only says which
  // operation failed.
  plugin.errors["snapshot"] = "no frame has been produced yet";
  await(controller->output().snapshot());
  plugin.errors["startRecording"] = "the H.264 encoder could not be created";
  await(controller->output().toggleRecording());
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].key, "snapshotFailed");
  EXPECT_EQ(notices[0].detail, QString("no frame has been produced yet"));
  EXPECT_EQ(notices[1].key, "recordFailed");
  EXPECT_EQ(notices[1].detail, QString("the H.264 encoder could not be created"));
  for (const auto& notice : notices) EXPECT_TRUE(notice.error);
  EXPECT_FALSE(controller->output().recording());
  // QDir::isEmpty also holds for a folder that does not exist, so this passes whether or not the
  // failed attempt created the folder.
  EXPECT_TRUE(QDir(dir.filePath("Pictures/Tavio")).isEmpty());
  EXPECT_TRUE(QDir(dir.filePath("Videos/Tavio")).isEmpty());
}

TEST_F(ControllerMediaTest, RecordingBitRateFollowsTheResolutionLadder) {
  using lumacast::StreamProfile;
  using lumacast::VideoResolution;
  // resolution is the ladder step whose rate the recording must use; it is not sent itself, only
  // the bit rate worked out from it.
  struct Case {
    int width, height, fps;
    VideoResolution resolution;
  };
  // The height picks the step, rounded up to the next one: 300 lines give p360, 1000 give p1080
  // and 1441 already give p2160, while 480 and 720 match exactly. Above the top step the rate
  // stays at p2160, as for 4320 lines.
  for (const Case& c : {Case{1280, 720, 30, VideoResolution::p720}, Case{1776, 1000, 30, VideoResolution::p1080},
                        Case{3840, 2160, 60, VideoResolution::p2160}, Case{640, 300, 15, VideoResolution::p360},
                        Case{640, 480, 24, VideoResolution::p480}, Case{2560, 1441, 30, VideoResolution::p2160},
                        Case{7680, 4320, 30, VideoResolution::p2160}}) {
    OutputSettings settings = controller->output().requested();
    settings.width = c.width;
    settings.height = c.height;
    settings.fps = c.fps;
    // The settings must be in place before the recording starts, because the start request takes
    // its rate and fps from them.
    await(controller->output().update(settings));
    await(controller->output().toggleRecording());
    ASSERT_TRUE(controller->output().recording()) << c.height;
    const toolkit::Map& request = recordArguments(plugin);
    EXPECT_EQ(request.find("bitrateKbps")->asInt(), lumacast::bitrateKbps(StreamProfile::quality, c.resolution, c.fps))
        << c.height;
    EXPECT_EQ(request.find("fps")->asInt(), c.fps);
    EXPECT_TRUE(request.find("audio")->asBool());
    // A time-lapse factor of 1 is an ordinary recording, which is why sound is on here.
    EXPECT_EQ(request.find("timelapse")->asInt(), 1);
    const QString path = QString::fromStdString(request.find("path")->asString());
    EXPECT_EQ(controller->output().recordingPath(), path);
    EXPECT_EQ(QFileInfo(path).absolutePath(), dir.filePath("Videos/Tavio"));
    EXPECT_TRUE(path.endsWith(".mp4"));

    // The second press stops the recording, so the next case begins idle and its first press
    // starts a new one.
    await(controller->output().toggleRecording());
    EXPECT_FALSE(controller->output().recording());
    EXPECT_EQ(notices.back().key, "recordingSaved");
    EXPECT_EQ(notices.back().detail, path);
  }
  // The ladder's steps: 1000 lines record at p1080's rate, 2160 at p2160's.
  EXPECT_EQ(lumacast::bitrateKbps(StreamProfile::quality, VideoResolution::p1080, 30), 9953);
  // One start and one stop for each of the seven cases; a toggle that got out of step would change
  // these counts.
  EXPECT_EQ(count("startRecording()"), 7);
  EXPECT_EQ(count("stopRecording()"), 7);
}

TEST_F(ControllerMediaTest, TimelapseRecordsWithoutSoundFromTheChosenOutputById) {
  engine.devices = {{"sink-1", "audiooutput", "Speakers"}, {"sink-2", "audiooutput", "Headset"}};
  await(controller->audio().refresh());
  await(controller->audio().select(std::string("sink-2")));
  // Any sound would not fit the sped-up picture, so a factor of 4 must turn audio off in the
  // request, even with an output device chosen.
  controller->output().setTimelapse(4);
  await(controller->output().toggleRecording());
  const toolkit::Map& request = recordArguments(plugin);
  EXPECT_FALSE(request.find("audio")->asBool());
  EXPECT_EQ(request.find("timelapse")->asInt(), 4);
  // The output's id (its sink name), not its label, which a microphone may share.
  EXPECT_EQ(request.find("audioDevice")->asString(), "sink-2");
  // The factor is sent separately and leaves fps at the default of 30; it is neither divided nor
  // multiplied by 4.
  EXPECT_EQ(request.find("fps")->asInt(), 30);
  await(controller->output().toggleRecording());

  controller->output().setTimelapse(1);
  await(controller->audio().select(std::nullopt));
  await(controller->output().toggleRecording());
  EXPECT_TRUE(recordArguments(plugin).find("audio")->asBool());
  // Without a chosen output the key is still sent, with an empty string in place of an id.
  EXPECT_EQ(recordArguments(plugin).find("audioDevice")->asString(), "");
}

TEST_F(ControllerMediaTest, AStoppedRecordingIsSavedOnlyOnceItsMovieIsComplete) {
  await(controller->output().toggleRecording());
  ASSERT_TRUE(controller->output().recording());
  const std::size_t before = notices.size();
  // The plug-in is still finishing the movie.
  plugin.hold.insert("stopRecording");
  // Not awaited: the held answer keeps this from completing until the test releases it below.
  auto stopping = controller->output().toggleRecording();
  ASSERT_TRUE(waitUntil([&] { return plugin.held.count("stopRecording") == 1; }, 5s));
  EXPECT_TRUE(controller->output().finishingRecording());
  EXPECT_TRUE(controller->output().recording());
  // Polls meanwhile (the recorder itself has stopped) change nothing: a second poll begun means
  // the first has been read.
  plugin.statsReply.set("recording", false);
  const int polls = count("stats()");
  ASSERT_TRUE(waitUntil([&] { return count("stats()") >= polls + 2; }, 10s));
  EXPECT_TRUE(controller->output().recording());
  // Another press while finishing does nothing.
  await(controller->output().toggleRecording());
  // Without the finishing state this press would send a second stop, or start a new recording
  // while the old movie is still being written.
  EXPECT_EQ(count("stopRecording()"), 1);
  EXPECT_EQ(count("startRecording()"), 1);
  EXPECT_EQ(notices.size(), before);

  // Only this answer ends the recording for the controller, so the saved notice cannot come before
  // the movie is complete.
  plugin.held.at("stopRecording")->success();
  await(std::move(stopping));
  EXPECT_FALSE(controller->output().finishingRecording());
  EXPECT_FALSE(controller->output().recording());
  ASSERT_EQ(notices.size(), before + 1);
  EXPECT_EQ(notices.back().key, "recordingSaved");
  EXPECT_EQ(notices.back().detail, controller->output().recordingPath());
}

TEST_F(ControllerMediaTest, PollKeepsTheRecordingStateInStep) {
  // Nobody pressed record here: the state comes from the plug-in's statistics alone.
  plugin.statsReply.set("recording", true);
  plugin.statsReply.set("recordSeconds", 12.5);
  ASSERT_TRUE(waitUntil([&] { return controller->output().recording(); }, 5s));
  ASSERT_TRUE(waitUntil([&] { return controller->poll().stats().recordSeconds() == 12.5; }, 5s));
  // The recorder stopped by itself (a full disk, say): the next poll says so.
  plugin.statsReply.set("recording", false);
  ASSERT_TRUE(waitUntil([&] { return !controller->output().recording(); }, 5s));
}

TEST_F(ControllerMediaTest, AudioOutputsAreListedChosenAndStored) {
  engine.devices = {{"mic-1", "audioinput", "Microphone"},
                    {"sink-1", "audiooutput", "Speakers"},
                    {"sink-2", "audiooutput", "CABLE Input (VB-Audio)"},
                    {"sink-3", "audiooutput", "Tavio Microphone"},
                    {"sink-4", "audiooutput", "tavio microphone (copy)"}};
  await(controller->audio().refresh());
  // Five devices are reported but only four are outputs; the audioinput entry is left out.
  ASSERT_EQ(controller->audio().outputs().size(), 4u);
  EXPECT_EQ(controller->audio().outputs()[0].deviceId, "sink-1");
  // The virtual microphone is the first output with its label, in any case; other loopback
  // devices are not it.
  ASSERT_TRUE(controller->audio().virtualMicrophone());
  EXPECT_EQ(controller->audio().virtualMicrophone()->deviceId, "sink-3");

  await(controller->audio().select(std::string("sink-3")));
  EXPECT_EQ(controller->audio().outputId(), std::optional<std::string>("sink-3"));
  EXPECT_EQ(store->audioOutputId(), std::optional<std::string>("sink-3"));
  await(controller->audio().select(std::nullopt));
  EXPECT_EQ(store->audioOutputId(), std::nullopt);
  // Choosing no device reaches the engine as an empty id, while the store keeps it as no value at
  // all.
  EXPECT_EQ(engine.selected, (std::vector<std::string>{"sink-3", ""}));
  EXPECT_TRUE(notices.empty());

  engine.selectError = "device is gone";
  await(controller->audio().select(std::string("sink-1")));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].key, "audioOutputFailed");
  EXPECT_TRUE(notices[0].error);
  EXPECT_EQ(notices[0].detail, QString("device is gone"));

  // The virtual microphone is looked up in the current list, so it must disappear with the
  // devices.
  engine.devices.clear();
  await(controller->audio().refresh());
  EXPECT_FALSE(controller->audio().virtualMicrophone());
}

// A later run: the stored output device is chosen again when it is still there.
class StoredAudioOutputTest : public ControllerMediaTest {
 protected:
  // Runs before the controller starts, so both the device and the stored id are there when it
  // looks for them.
  void prepare() override {
    engine.devices = {{"sink-1", "audiooutput", "Speakers"}, {"sink-2", "audiooutput", "Headset"}};
    store->setAudioOutputId("sink-2");
  }
};

TEST_F(StoredAudioOutputTest, IsSelectedAtStart) {
  // Exactly one selection: the stored id is applied once, without a default being chosen first.
  EXPECT_EQ(engine.selected, std::vector<std::string>{"sink-2"});
  EXPECT_EQ(controller->audio().outputId(), std::optional<std::string>("sink-2"));
}

}  // namespace
