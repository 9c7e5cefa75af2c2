// Where received audio plays, heard on a real sound server with two outputs (started by
// with_camera_services.sh with TAVIO_TEST_SOUND=1): Chromium as the phone sends its fake
// microphone's beeps, and each output's monitor is recorded. The phone slot's way of muting is played here by hand: every
// audio track of each new stream is enabled exactly when not muted, as the stream arrives.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "chromium_phone.h"
#include "event_loop.h"
#include "lumacast_engine/gst_engine.h"
#include "lumacast_webrtc/receiver_peer.h"
#include "lumacast_webrtc/signaling_server.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::await;
using testsupport::waitUntil;

namespace {

// Records one output's monitor and counts the stretches that carry sound (a beep spans a few).
class Monitor {
 public:
  explicit Monitor(const std::string& sink) {
    GError* error = nullptr;
    const std::string description = "pulsesrc device=" + sink +
                                    ".monitor ! audioconvert ! audio/x-raw,format=F32LE,channels=1 ! "
                                    "appsink name=out sync=false";
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    EXPECT_EQ(error, nullptr);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* appsink, gpointer data) {
      GstSample* sample = gst_app_sink_pull_sample(appsink);
      if (!sample) return GST_FLOW_OK;
      GstMapInfo map;
      if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        const auto* samples = reinterpret_cast<const float*>(map.data);
        float peak = 0;
        for (std::size_t i = 0; i < map.size / sizeof(float); ++i) peak = std::max(peak, std::fabs(samples[i]));
        // Silence through a null sink is exact zeros; the beep is far above this.
        if (peak > 0.01f) ++static_cast<Monitor*>(data)->loud_;
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
      }
      gst_sample_unref(sample);
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, this, nullptr);
    gst_object_unref(out);
    EXPECT_NE(gst_element_set_state(pipeline_, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  }
  ~Monitor() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  int loud() const { return loud_; }

 private:
  GstElement* pipeline_ = nullptr;
  std::atomic<int> loud_ = 0;
};

// The engine as the receiver peer sees it, keeping a handle on the newest connection so the
// test can read how much audio it has received.
class WatchedEngine : public WebRtcEngine {
 public:
  explicit WatchedEngine(GstEngine& engine) : engine_(engine) {}
  std::shared_ptr<PeerConnection> createPeerConnection(const RtcConfiguration& configuration) override {
    auto connection = engine_.createPeerConnection(configuration);
    newest_ = connection;
    return connection;
  }
  double audioPacketsReceived() {
    auto connection = newest_.lock();
    if (!connection) return 0;
    for (const auto& report : await(connection->getStats())) {
      if (report.type == "inbound-rtp" && report.values.value("kind", "") == "audio") {
        return report.values.value("packetsReceived", 0.0);
      }
    }
    return 0;
  }

 private:
  GstEngine& engine_;
  std::weak_ptr<PeerConnection> newest_;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(AudioOutputTest, PlaysOnTheDefaultMovesToTheChosenOutputAndKeepsAMute) {
  const std::string defaultSink = environment("TAVIO_TEST_DEFAULT_SINK");
  const std::string otherSink = environment("TAVIO_TEST_OTHER_SINK");
  ASSERT_FALSE(defaultSink.empty() || otherSink.empty()) << "run under with_camera_services.sh with TAVIO_TEST_SOUND=1";
  GstEngine::Options options;
  options.localIpAddresses = {"127.0.0.1"};
  GstEngine engine(options);
  std::vector<std::string> listed;
  for (const auto& device : engine.enumerateDevices()) listed.push_back(device.deviceId);
  // The default output is not the first one listed: taking the first would be wrong here.
  ASSERT_EQ(listed, (std::vector<std::string>{otherSink, defaultSink}));
  Monitor onDefault(defaultSink);
  Monitor onOther(otherSink);

  WatchedEngine watched(engine);
  SignalingServer server([](const HelloMessage&) { return SignalingServer::Admission::trusted; },
                         [](const HelloMessage&) { return json::object(); }, "r-audio", "Desk");
  std::unique_ptr<ReceiverPeer> peer;
  std::shared_ptr<MediaStream> shown;
  bool muted = true;  // before any stream exists
  auto applyMute = [&] {
    for (const auto& track : shown->audioTracks()) track->setEnabled(!muted);
  };
  QObject::connect(&server, &SignalingServer::onSession, &server, [&](std::shared_ptr<SenderSession> session) {
    peer = std::make_unique<ReceiverPeer>(session, watched);
    QObject::connect(peer.get(), &ReceiverPeer::changed, peer.get(), [&] {
      if (peer->remoteStream() == shown) return;
      shown = peer->remoteStream();
      if (shown) applyMute();
    });
  });
  const int port = await(server.start());
  ChromiumPhoneOptions phoneOptions;  // small video: only the sound matters here
  phoneOptions.codec = "VP8";
  phoneOptions.width = 320;
  phoneOptions.height = 240;
  ChromiumPhone phone(port, phoneOptions);

  // Muted as the stream arrived, before its sound was decoded: three seconds of beeps arrive
  // and neither output plays them.
  ASSERT_TRUE(waitUntil([&] { return shown && watched.audioPacketsReceived() >= 150; }, 60s));
  ASSERT_EQ(shown->audioTracks().size(), 1u);
  EXPECT_FALSE(shown->audioTracks().front()->enabled());
  EXPECT_EQ(onDefault.loud(), 0);
  EXPECT_EQ(onOther.loud(), 0);

  // Unmuted, the beeps play on the default output only.
  muted = false;
  applyMute();
  ASSERT_TRUE(waitUntil([&] { return onDefault.loud() >= 5; }, 30s));
  EXPECT_EQ(onOther.loud(), 0);

  // The other output, chosen while playing, takes the sound over.
  engine.selectAudioOutput(otherSink);
  ASSERT_TRUE(waitUntil([&] { return onOther.loud() >= 3; }, 30s));
  int defaultBefore = onDefault.loud();
  int otherBefore = onOther.loud();
  ASSERT_TRUE(waitUntil([&] { return onOther.loud() >= otherBefore + 5; }, 30s));
  EXPECT_EQ(onDefault.loud(), defaultBefore);

  // Muted before a renegotiation: the fresh connection's audio comes up silent too. A second
  // of audio first lets what was already on its way drain.
  muted = true;
  applyMute();
  const double packetsAtMute = watched.audioPacketsReceived();
  ASSERT_TRUE(waitUntil([&] { return watched.audioPacketsReceived() >= packetsAtMute + 50; }, 30s));
  defaultBefore = onDefault.loud();
  otherBefore = onOther.loud();
  const auto firstStream = shown;
  peer->sendAction("offerAgain");
  ASSERT_TRUE(waitUntil([&] { return shown && shown != firstStream; }, 30s));
  ASSERT_TRUE(waitUntil([&] { return watched.audioPacketsReceived() >= 150; }, 60s));
  EXPECT_FALSE(shown->audioTracks().front()->enabled());
  EXPECT_EQ(onDefault.loud(), defaultBefore);
  EXPECT_EQ(onOther.loud(), otherBefore);

  // Unmuted, it plays on the chosen output; an empty choice brings it back to the default.
  muted = false;
  applyMute();
  ASSERT_TRUE(waitUntil([&] { return onOther.loud() >= otherBefore + 3; }, 30s));
  EXPECT_EQ(onDefault.loud(), defaultBefore);
  engine.selectAudioOutput("");
  ASSERT_TRUE(waitUntil([&] { return onDefault.loud() >= defaultBefore + 3; }, 30s));

  await(peer->close());
  await(server.stop());
}

}  // namespace
