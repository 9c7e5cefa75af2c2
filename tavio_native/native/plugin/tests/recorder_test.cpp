// Recording through the whole pipeline, the movies read back by ffprobe: codec, profile, size,
// bit rate and key frames; the sound track; time-lapse stamping; frames of another size; the start
// failures; no file without frames; the movie under its name only once complete; a movie whose
// writer is killed; and a camera reader that does not notice a recording start or stop. Runs inside with_camera_services.sh with the camera extension and a
// sound server (TAVIO_TEST_SOUND=1), whose default null sink's monitor is the recorded sound.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <thread>

#include "frame_reader.h"
#include "movie_probe.h"
#include "noise_feeder.h"
#include "pipeline.h"
#include "pipeline_probe.h"
#include "test_frames.h"

// Passed to the posix_spawn calls below so that the child processes inherit this test's
// environment. POSIX leaves the declaration to the program.
extern char** environ;

namespace {

using moviecheck::Fields;
using moviecheck::Number;
using testframes::NoiseFeeder;
using testframes::SetSize;
using namespace std::chrono_literals;

constexpr int64_t kSource = 1;
// One frame's duration at 30 frames a second, about 33 ms. It serves as the expected spacing and
// as slack for time spans.
constexpr double kFrame = 1.0 / 30;

// Gives each test an empty folder of its own, so a test can list the folder and find exactly what
// its recordings left behind.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tavio-recorder-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Runs after the test body, whose pipelines are locals and so have already been destroyed.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The names in the test's folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string dir_;
};

// A time-lapse of 1 is an ordinary recording; with 10, one frame in ten is kept.
tavio::RecordOptions Options(const std::string& path, int32_t kbps, bool audio, int32_t timelapse = 1) {
  tavio::RecordOptions options;
  options.path = path;
  options.fps = 0;  // the output rate
  options.bitrate_kbps = kbps;
  options.audio = audio;
  options.timelapse = timelapse;
  return options;
}

// One random frame in the source, rendered and emitted by hand `count` times, `pause` apart: the
// recorder is offered exactly `count` frames.
void EmitFrames(tavio::Pipeline& pipeline, int width, int height, int count, std::chrono::milliseconds pause) {
  // Call this only after PipelineProbe::StopWorker, since RenderActive runs the worker's steps on
  // the calling thread and the worker would otherwise render the same source too.
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
  // The fixed seed gives the same picture on each call.
  std::mt19937 rng(3);
  for (auto& byte : frame) byte = static_cast<uint8_t>(rng());
  // Sent once: RenderActive takes the latest frame whatever its sequence, so a single frame serves
  // all `count` renders.
  pipeline.OnFrame(kSource, frame.data(), width, height, width * 4, 0);
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(tavio::PipelineProbe::RenderActive(pipeline));
    std::this_thread::sleep_for(pause);
  }
}

TEST_F(RecorderTest, MoviesHaveTheOutputSizeTheBitRateKeyFramesAndSoundAsAsked) {
  struct Case {
    const char* what;
    int width, height, kbps;
    bool audio;
  };
  const std::vector<Case> cases{
      {"640 x 360 with sound", 640, 360, 1200, true},
      {"960 x 544 without sound", 960, 544, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path(std::string("movie-") + std::to_string(c.width) + ".mp4");
    {
      // The inner block destroys the pipeline before ffprobe reads the movie.
      tavio::Pipeline pipeline;
      SetSize(pipeline, c.width, c.height);
      pipeline.AttachSource(kSource);
      std::string error;
      ASSERT_TRUE(pipeline.StartRecording(Options(path, c.kbps, c.audio), &error)) << error;
      EXPECT_TRUE(pipeline.stats().recording);
      // Sound captured during this second, before the first frame, must not reach the movie.
      std::this_thread::sleep_for(1s);
      {
        // Declared after the pipeline, so the feeder is gone before the pipeline it feeds.
        NoiseFeeder feeder(pipeline, kSource, c.width, c.height);
        std::this_thread::sleep_for(4s);
        const tavio::PipelineStats stats = pipeline.stats();
        EXPECT_TRUE(stats.recording);
        // About five seconds have passed since the start, the last four of them with frames.
        EXPECT_GT(stats.record_seconds, 4.0);
        // While recording, the movie's name holds nothing yet.
        EXPECT_FALSE(std::filesystem::exists(path));
        std::promise<std::vector<std::string>> finished;
        // The boxes are read inside the callback, which proves that the movie is complete at that
        // moment and not merely some time later. The wait on the future below keeps the promise
        // alive until the callback has used it.
        pipeline.StopRecording([&] { finished.set_value(moviecheck::TopLevelBoxes(path)); });
        // Statistics drop the recording at once, even if the file is still being finished.
        EXPECT_FALSE(pipeline.stats().recording);
        EXPECT_EQ(pipeline.stats().record_seconds, 0);

        // Once the stop says so: an ordinary movie (one index, no fragments), with no temporary
        // file left beside it.
        const std::vector<std::string> boxes = finished.get_future().get();
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moov"), 1);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
        // The movie of the first case is still in the folder during the second, so names are
        // checked rather than counted. A leftover ending in ".part" would fail.
        for (const std::string& name : Files()) EXPECT_TRUE(name.starts_with("movie-") && name.ends_with(".mp4")) << name;
      }
    }

    const std::vector<Fields> streams = moviecheck::Streams(path);
    Fields video = moviecheck::Stream(streams, "video");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], "High");
    EXPECT_EQ(Number(video, "width"), c.width);
    EXPECT_EQ(Number(video, "height"), c.height);
    // Within 20 percent: for 1200 kbit/s, between 960,000 and 1,440,000 bits a second.
    EXPECT_NEAR(Number(video, "bit_rate"), c.kbps * 1000.0, c.kbps * 1000.0 * 0.2);

    const moviecheck::VideoPackets packets = moviecheck::Packets(path);
    // Four seconds at 30 frames a second would be about 120 packets; half of that leaves room for
    // a slow machine.
    ASSERT_GT(packets.times.size(), 60u);
    ASSERT_FALSE(packets.key_times.empty());
    EXPECT_DOUBLE_EQ(packets.key_times.front(), packets.times.front());
    // Predicted frames between the key frames, not a movie of key frames only.
    EXPECT_LT(packets.key_times.size() * 10, packets.times.size());
    // The last packet's time closes the list, so a long tail without a key frame fails as well.
    // With keys at 0 and 2 s and a last packet at 3.97 s, the gaps checked are 2 and 1.97 s.
    std::vector<double> keys = packets.key_times;
    keys.push_back(packets.times.back());
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 2.0 + kFrame) << "key frame " << i;

    Fields audio = moviecheck::Stream(streams, "audio");
    if (c.audio) {
      EXPECT_EQ(audio["codec_name"], "aac");
      EXPECT_EQ(Number(audio, "sample_rate"), 48000);
      EXPECT_EQ(Number(audio, "channels"), 2);
      // Sound starts with the pictures, not a second earlier: one AAC frame (21 ms) of slack.
      EXPECT_GE(Number(audio, "start_time"), Number(video, "start_time") - 0.03);
      // Sound kept from the second before the first frame would make this track about a second too
      // long, well past the 0.3 s allowed.
      EXPECT_LE(Number(audio, "duration"), Number(video, "duration") + 0.3);
    } else {
      EXPECT_TRUE(audio.empty());
    }
  }
}

// Plays a tone into a sound server output until it is destroyed.
class Tone {
 public:
  explicit Tone(const std::string& sink) {
    std::vector<std::string> args{"gst-launch-1.0", "-q", "audiotestsrc", "volume=0.5", "!", "pulsesink",
                                  "device=" + sink};
    // These pointers refer to the strings in `args`, which must stay unchanged until the spawn.
    // The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawnp returns its error instead of setting errno. The id is reset because its value
    // is unspecified after a failure.
    if (posix_spawnp(&pid_, "gst-launch-1.0", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Tone() {
    // This check matters: kill with an id of -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Reaps the child, so that the tone has ended when the destructor returns and no zombie stays
    // behind.
    waitpid(pid_, nullptr, 0);
  }
  // A copy would signal and reap the same process a second time.
  Tone(const Tone&) = delete;
  Tone& operator=(const Tone&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST_F(RecorderTest, SoundComesFromTheNamedOutputsMonitorElseFromTheDefaultOutputs) {
  const char* other = std::getenv("TAVIO_TEST_OTHER_SINK");
  ASSERT_NE(other, nullptr) << "run inside with_camera_services.sh with TAVIO_TEST_SOUND=1";
  // The tone plays on the output that is not the default; the default one stays silent.
  Tone tone(other);
  ASSERT_TRUE(tone.started());
  struct Case {
    const char* what;
    std::string device;
    bool hears_tone;
  };
  const std::vector<Case> cases{
      {"the other output, by its name", other, true},
      {"no name: the default output's monitor", "", false},
      {"a name no output has: the default output's monitor", "no_such_output", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one path, so each recording replaces the previous case's movie.
    const std::string path = Path("sound.mp4");
    {
      tavio::Pipeline pipeline;
      SetSize(pipeline, 320, 180);
      pipeline.AttachSource(kSource);
      tavio::RecordOptions options = Options(path, 500, true);
      options.audio_device = c.device;
      std::string error;
      ASSERT_TRUE(pipeline.StartRecording(options, &error)) << error;
      NoiseFeeder feeder(pipeline, kSource, 320, 180);
      std::this_thread::sleep_for(2s);
      // No callback is given, yet the movie is read right after this block: the pipeline's
      // destructor has to see the file finished.
      pipeline.StopRecording();
    }
    EXPECT_EQ(moviecheck::Stream(moviecheck::Streams(path), "audio")["codec_name"], "aac");
    // A sine at half amplitude averages about -9 dB, while silence lies far below -60. The range
    // between the two limits passes in neither case.
    const double volume = moviecheck::MeanVolume(path);
    if (c.hears_tone) {
      EXPECT_GT(volume, -40) << volume << " dB";
    } else {
      EXPECT_LT(volume, -60) << volume << " dB";
    }
  }
}

TEST_F(RecorderTest, TimeLapseOfTenAtThirtyFramesASecondMakesOneSecondOfThreeHundredFramesWithoutSound) {
  const std::string path = Path("timelapse.mp4");
  {
    tavio::Pipeline pipeline;
    // With the worker stopped, the recorder is offered the 300 frames emitted by hand and no
    // others.
    tavio::PipelineProbe::StopWorker(pipeline);
    SetSize(pipeline, 320, 180);
    pipeline.AttachSource(kSource);
    std::string error;
    // Sound is asked for on purpose: the single stream checked below shows that a time-lapse
    // leaves it out.
    ASSERT_TRUE(pipeline.StartRecording(Options(path, 800, true, 10), &error)) << error;
    // This takes at least 3 s of real time, but the movie's time comes from the frames: 300 / 10 =
    // 30 kept, at 30 a second, is 1.0 s.
    EmitFrames(pipeline, 320, 180, 300, 10ms);
    EXPECT_DOUBLE_EQ(pipeline.stats().record_seconds, 1.0);
    pipeline.StopRecording();
  }
  const std::vector<Fields> streams = moviecheck::Streams(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(Number(streams[0], "nb_frames"), 30);
  EXPECT_NEAR(Number(streams[0], "duration"), 1.0, 0.001);
  const moviecheck::VideoPackets packets = moviecheck::Packets(path);
  ASSERT_EQ(packets.times.size(), 30u);
  // Kept frames are stamped evenly from zero, so frame 15 sits at 0.5 s.
  for (size_t i = 0; i < packets.times.size(); ++i) EXPECT_NEAR(packets.times[i], i * kFrame, 0.001) << i;
}

TEST_F(RecorderTest, FramesOfAnotherSizeAreLeftOutAndTheRecordingGoesOn) {
  const std::string path = Path("resized.mp4");
  {
    tavio::Pipeline pipeline;
    tavio::PipelineProbe::StopWorker(pipeline);
    SetSize(pipeline, 320, 180);
    pipeline.AttachSource(kSource);
    std::string error;
    ASSERT_TRUE(pipeline.StartRecording(Options(path, 800, false), &error)) << error;
    EmitFrames(pipeline, 320, 180, 20, 40ms);
    // Only the output size changes; the source goes on sending 320 x 180. The 20 frames rendered
    // at 256 x 144 are left out, so 20 + 0 + 20 = 40 reach the movie.
    SetSize(pipeline, 256, 144);
    EmitFrames(pipeline, 320, 180, 20, 40ms);
    SetSize(pipeline, 320, 180);
    EmitFrames(pipeline, 320, 180, 20, 40ms);
    pipeline.StopRecording();
  }
  const std::vector<Fields> streams = moviecheck::Streams(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(Number(streams[0], "width"), 320);
  EXPECT_EQ(Number(streams[0], "height"), 180);
  EXPECT_EQ(Number(streams[0], "nb_frames"), 40);
  // Decoding checks the pictures themselves, beyond the count that the container states.
  EXPECT_EQ(moviecheck::DecodedFrames(path), 40);
}

TEST_F(RecorderTest, StartFailuresSayWhy) {
  struct Case {
    const char* what;
    int width, height;
    std::string path;
    std::string error;  // empty: the system's text, which names the file
  };
  // A width of 20000 is 1250 macroblocks of 16 pixels, and H.264's largest level allows 1055 along
  // a side. The height of 64 keeps the total small, so it is the width that is refused.
  const std::vector<Case> cases{
      {"a folder that does not exist", 640, 360, Path("missing/movie.mp4"), ""},
      {"a size beyond H.264's largest level", 20000, 64, Path("wide.mp4"), "H.264 encoder rejected the output size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tavio::Pipeline pipeline;
    SetSize(pipeline, c.width, c.height);
    std::string error;
    EXPECT_FALSE(pipeline.StartRecording(Options(c.path, 1000, true), &error));
    if (c.error.empty()) {
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(pipeline.stats().recording);
    // A failed start must not leave a file under the movie's name.
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
}

TEST_F(RecorderTest, StartingTwiceKeepsTheFirstRecording) {
  const std::string first = Path("first.mp4");
  const std::string second = Path("second.mp4");
  {
    tavio::Pipeline pipeline;
    SetSize(pipeline, 320, 180);
    pipeline.AttachSource(kSource);
    std::string error;
    ASSERT_TRUE(pipeline.StartRecording(Options(first, 800, false), &error)) << error;
    NoiseFeeder feeder(pipeline, kSource, 320, 180);
    std::this_thread::sleep_for(500ms);
    // The refusal must leave the running recording untouched, as the checks on its statistics and
    // on the first movie show.
    EXPECT_FALSE(pipeline.StartRecording(Options(second, 800, false), &error));
    EXPECT_EQ(error, "Already recording");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(pipeline.stats().recording);
    EXPECT_GT(pipeline.stats().record_seconds, 1.0);
  }
  // StopRecording was never called: destroying the pipeline ends the recording and puts the movie
  // under its name.
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_GT(moviecheck::DecodedFrames(first), 20);
}

TEST_F(RecorderTest, AStartRightAfterAStopOnTheSamePathKeepsTheNewerMovie) {
  const std::string path = Path("same.mp4");
  {
    tavio::Pipeline pipeline;
    SetSize(pipeline, 320, 180);
    pipeline.AttachSource(kSource);
    NoiseFeeder feeder(pipeline, kSource, 320, 180);
    std::string error;
    ASSERT_TRUE(pipeline.StartRecording(Options(path, 800, true), &error)) << error;
    std::this_thread::sleep_for(3s);
    pipeline.StopRecording();
    // The first movie, about 3 s long, may still be in the making when the second starts on the
    // same path. Whichever is finished last, the newer one has to remain.
    ASSERT_TRUE(pipeline.StartRecording(Options(path, 800, true), &error)) << error;
    std::this_thread::sleep_for(1500ms);
    pipeline.StopRecording();
  }
  const moviecheck::VideoPackets packets = moviecheck::Packets(path);
  ASSERT_GT(packets.times.size(), 20u);
  // Tells the movies apart by length: the second lasts about 1.5 s, the first about 3 s.
  EXPECT_LT(packets.times.back() - packets.times.front(), 2.5);
  EXPECT_EQ(moviecheck::DecodedFrames(path), static_cast<int>(packets.times.size()));
  // Nothing else is left beside it (no half-rewritten copy).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                          std::filesystem::directory_iterator{}),
            1);
}

TEST_F(RecorderTest, StoppingBeforeAnyFrameLeavesNoFile) {
  const std::string path = Path("empty.mp4");
  // Planted so that the test shows an older file being removed too, not just that no new one
  // appears.
  std::ofstream(path) << "an older file at the same place";
  tavio::Pipeline pipeline;
  std::string error;
  ASSERT_TRUE(pipeline.StartRecording(Options(path, 1000, true), &error)) << error;
  pipeline.StopRecording();
  // Polled, because StopRecording can return before the file work is done.
  EXPECT_TRUE(testframes::WaitFor([&] { return !std::filesystem::exists(path); }));
}

TEST_F(RecorderTest, AMovieWhoseWriterIsKilledStillPlaysUpToItsLastSecond) {
  const std::string path = Path("killed.mp4");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe, so its "recording" line can be awaited here.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = TAVIO_RECORD_UNTIL_KILLED;
  std::vector<std::string> args{program, path, "640", "360"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a child that exits early gives end of file; otherwise the
  // read below would block for ever.
  close(out[1]);
  char line[32] = {};
  const ssize_t got = read(out[0], line, sizeof line - 1);
  close(out[0]);
  EXPECT_EQ(std::string(line, got > 0 ? got : 0), "recording\n");
  std::this_thread::sleep_for(5s);
  // SIGKILL cannot be caught, so no destructor or other finishing code runs in the child.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Confirms that the signal ended the child and that it had not exited by itself earlier.
  ASSERT_TRUE(WIFSIGNALED(status));

  // Fragments, under the temporary name beside the movie's own: the movie was never finished.
  const std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with("killed.mp4.") && files[0].ends_with(".part")) << files[0];
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::string fragments = Path(files[0]);
  const std::vector<std::string> boxes = moviecheck::TopLevelBoxes(fragments);
  EXPECT_GT(std::count(boxes.begin(), boxes.end(), "moof"), 3);
  const moviecheck::VideoPackets packets = moviecheck::Packets(fragments);
  ASSERT_FALSE(packets.times.empty());
  // Of about 5 s recorded, up to the last second may be lost. Packet times mark the start of a
  // frame, so 4 s of frames span one frame less, about 3.97 s.
  EXPECT_GE(packets.times.back() - packets.times.front(), 4.0 - kFrame);
  EXPECT_EQ(moviecheck::DecodedFrames(fragments), static_cast<int>(packets.times.size()));
}

TEST_F(RecorderTest, ACameraReaderSeesNoGapWhenARecordingStartsOrStops) {
  const char* extension = std::getenv("TAVIO_CAMERA_EXTENSION");
  ASSERT_NE(extension, nullptr) << "run inside with_camera_services.sh with the extension";
  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  const std::string path = Path("watched.mp4");
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  {
    tavio::Pipeline pipeline({}, extension);
    SetSize(pipeline, kWidth, kHeight);
    pipeline.AttachSource(kSource);
    std::string error;
    // Tried again until the camera starts or the wait runs out; `error` then holds the text of the
    // last attempt.
    ASSERT_TRUE(testframes::WaitFor([&] { return pipeline.StartVirtualCamera(&error); })) << error;
    NoiseFeeder feeder(pipeline, kSource, kWidth, kHeight);
    tavio::camera::testing::GstFrameReader reader("tavio-camera", kWidth, kHeight);
    ASSERT_TRUE(reader.start(&error)) << error;
    ASSERT_TRUE(reader.next(20s).has_value());

    auto read_for = [&](std::chrono::milliseconds span) {
      const auto end = std::chrono::steady_clock::now() + span;
      while (std::chrono::steady_clock::now() < end) {
        // A read that times out adds nothing, so a pause appears as a longer distance between two
        // neighbouring arrivals.
        if (std::optional<tavio::camera::testing::GstFrameReader::Frame> frame = reader.next(1s)) {
          arrivals.push_back(frame->arrived);
        }
      }
    };
    read_for(1s);
    // Drops the first second, so that the reader's start-up does not count as a gap.
    arrivals.clear();
    // Leaves arrivals on record before the start, so the gap across StartRecording itself is
    // measured.
    read_for(500ms);
    ASSERT_TRUE(pipeline.StartRecording(Options(path, 1500, true), &error)) << error;
    read_for(2s);
    pipeline.StopRecording();
    // Keeps reading while the stopped movie is being finished, since that work must not hold up
    // the camera either.
    read_for(2s);
    reader.stop();
    pipeline.StopVirtualCamera();
  }

  ASSERT_GT(arrivals.size(), 60u);
  std::chrono::steady_clock::duration longest{};
  for (size_t i = 1; i < arrivals.size(); ++i) longest = std::max(longest, arrivals[i] - arrivals[i - 1]);
  // 200 ms is about six frames at 30 a second: ordinary jitter passes, a visible freeze does not.
  EXPECT_LT(longest, 200ms) << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
  EXPECT_GT(moviecheck::DecodedFrames(path), 30);
}

}  // namespace
