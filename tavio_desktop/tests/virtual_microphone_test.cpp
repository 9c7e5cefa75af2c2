// The "Tavio Microphone" on a real sound server (PipeWire with pipewire-pulse, started around the
// test by with_camera_services.sh with TAVIO_TEST_SOUND=1): the controller creates it once however
// often it is asked, other applications see a microphone, and while the user has chosen it as the
// output, recording from that microphone hears what headless Chromium, as the phone, sends.
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "chromium_phone.h"
#include "controller_fixture.h"
#include "lumacast_engine/gst_engine.h"
#include "virtual_microphone.h"

using namespace std::chrono_literals;
using nlohmann::json;
using tavio::app::ReceiverController;
using testsupport::await;
using testsupport::waitUntil;

namespace {

QByteArray run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
  return process.readAllStandardOutput();
}

// Lines of `pactl list short KIND` whose second column is the name.
int listed(const char* kind, const char* name) {
  int count = 0;
  for (const QByteArray& line : run("pactl", {"list", "short", kind}).split('\n')) {
    const QList<QByteArray> columns = line.split('\t');
    if (columns.size() > 1 && columns[1] == name) ++count;
  }
  return count;
}

// The media class PipeWire gives the node of that name, as pw-dump reports it.
std::string mediaClass(const char* node) {
  const json objects = json::parse(run("pw-dump", {}).toStdString(), nullptr, false);
  if (!objects.is_array()) return "";
  for (const json& object : objects) {
    const json props = object.value("info", json::object()).value("props", json::object());
    if (props.value("node.name", "") == node) return props.value("media.class", "");
  }
  return "";
}

// Records a source with parec as 16-bit mono and measures the loudness of each tenth of a second.
class Recorder {
 public:
  explicit Recorder(const char* source) {
    process_.start("parec", {"-d", source, "--raw", "--format=s16le", "--channels=1", "--rate=48000",
                             "--latency-msec=20"});
    EXPECT_TRUE(process_.waitForStarted(10000));
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] { read(); });
  }
  ~Recorder() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  // Root mean square of every complete window so far, in full scale (0 to 1).
  const std::vector<double>& windows() const { return windows_; }
  int loudWindows(double threshold) const {
    return static_cast<int>(std::count_if(windows_.begin(), windows_.end(), [&](double rms) { return rms > threshold; }));
  }

 private:
  static constexpr int kWindow = 4800;  // samples
  void read() {
    pending_ += process_.readAllStandardOutput();
    while (pending_.size() >= kWindow * 2) {
      double sum = 0;
      for (int i = 0; i < kWindow; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, pending_.constData() + i * 2, 2);
        sum += static_cast<double>(sample) * sample;
      }
      windows_.push_back(std::sqrt(sum / kWindow) / 32768.0);
      pending_.remove(0, kWindow * 2);
    }
  }
  QProcess process_;
  QByteArray pending_;
  std::vector<double> windows_;
};

class VirtualMicrophoneTest : public testsupport::ControllerFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qgetenv("TAVIO_TEST_DEFAULT_SINK").isEmpty()) << "run under with_camera_services.sh with TAVIO_TEST_SOUND=1";
    ControllerFixture::SetUp();
  }

  tavio::app::ReceiverMedia media() override {
    tavio::app::ReceiverMedia media;
    media.engine = &engine;
    return media;
  }

  static lumacast::GstEngine::Options engineOptions() {
    lumacast::GstEngine::Options options;
    options.localIpAddresses = {"127.0.0.1"};
    return options;
  }

  lumacast::GstEngine engine{engineOptions()};
};

TEST_F(VirtualMicrophoneTest, CreatedOnceAndHearsThePhoneWhileChosenAsTheOutput) {
  EXPECT_FALSE(controller->audio().virtualMicrophone());

  // Asked twice at once and once more afterwards: one sink, one microphone.
  auto first = controller->audio().createVirtualMicrophone();
  auto second = controller->audio().createVirtualMicrophone();
  await(std::move(first));
  await(std::move(second));
  await(controller->audio().createVirtualMicrophone());
  for (const auto& notice : notices) EXPECT_NE(notice.key, "microphoneFailed") << notice.detail.value_or("").toStdString();
  EXPECT_EQ(listed("sinks", tavio::app::kVirtualMicrophoneSink), 1);
  EXPECT_EQ(listed("sources", tavio::app::kVirtualMicrophoneSource), 1);
  EXPECT_EQ(mediaClass(tavio::app::kVirtualMicrophoneSource), "Audio/Source");
  const auto microphone = controller->audio().virtualMicrophone();
  ASSERT_TRUE(microphone);
  EXPECT_EQ(microphone->label, "Tavio Microphone");
  EXPECT_EQ(microphone->deviceId, tavio::app::kVirtualMicrophoneSink);

  // The phone plays on the default output: the microphone hears nothing.
  ChromiumPhoneOptions phoneOptions;  // small video: only the sound matters here
  phoneOptions.codec = "VP8";
  phoneOptions.width = 320;
  phoneOptions.height = 240;
  phoneOptions.pin = controller->phones().pin().toStdString();
  ChromiumPhone phone(controller->phones().port(), phoneOptions);
  ASSERT_TRUE(waitUntil([&] { return controller->phones().active() != nullptr; }, 60s));
  Recorder recorder(tavio::app::kVirtualMicrophoneSource);
  Recorder defaultMonitor((qgetenv("TAVIO_TEST_DEFAULT_SINK") + ".monitor").constData());
  ASSERT_TRUE(waitUntil([&] { return defaultMonitor.loudWindows(0.01) >= 3 && recorder.windows().size() >= 10; }, 90s));
  EXPECT_EQ(recorder.loudWindows(0.01), 0);

  // Chosen as the output, the phone's beeps come out of the microphone.
  await(controller->audio().select(microphone->deviceId));
  EXPECT_TRUE(waitUntil([&] { return recorder.loudWindows(0.01) >= 3; }, 60s));
  const auto loudest = *std::max_element(recorder.windows().begin(), recorder.windows().end());
  std::cout << "loudest tenth of a second on the microphone: RMS " << loudest << " of full scale\n";
  for (const auto& notice : notices) EXPECT_NE(notice.key, "audioOutputFailed");
  await(controller->shutdown());

  // A new login session: the sound server starts without the microphone. The receiver, which
  // remembers it as the chosen output, makes it again and plays into it.
  for (const QByteArray& line : run("pactl", {"list", "short", "modules"}).split('\n')) {
    if (line.contains("sink_name=tavio_microphone ") || line.contains("source_name=tavio_microphone_source ")) {
      run("pactl", {"unload-module", QString::fromLatin1(line.split('\t').front())});
    }
  }
  ASSERT_EQ(listed("sinks", tavio::app::kVirtualMicrophoneSink), 0);
  ASSERT_EQ(listed("sources", tavio::app::kVirtualMicrophoneSource), 0);
  ReceiverController again(*store, serverOptions(), {}, media());
  await(again.start());
  EXPECT_EQ(listed("sinks", tavio::app::kVirtualMicrophoneSink), 1);
  EXPECT_EQ(listed("sources", tavio::app::kVirtualMicrophoneSource), 1);
  EXPECT_EQ(again.audio().outputId(), std::optional<std::string>(tavio::app::kVirtualMicrophoneSink));
  await(again.shutdown());
}

}  // namespace
