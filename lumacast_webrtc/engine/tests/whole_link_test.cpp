// The whole receiving link: Chromium as the phone, the real signalling server, a receiver peer
// per session and the GStreamer engine, for each video codec the phone can be limited to.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "chromium_phone.h"
#include "event_loop.h"
#include "lumacast_engine/gst_engine.h"
#include "lumacast_webrtc/receiver_peer.h"
#include "lumacast_webrtc/signaling_server.h"
#include "toolkit/frame_tap.h"
#include "toolkit/qt_texture_registry.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::await;
using testsupport::waitUntil;

namespace {

// What reached the renderer's frame sink, written on the streaming thread.
struct Frames {
  std::mutex mutex;
  int count = 0;
  int largestWidth = 0;
  int largestHeight = 0;

  static void sink(void* context, int64_t, const uint8_t*, int32_t width, int32_t height, int32_t, int32_t) {
    auto* frames = static_cast<Frames*>(context);
    std::lock_guard lock(frames->mutex);
    ++frames->count;
    if (width * height > frames->largestWidth * frames->largestHeight) {
      frames->largestWidth = width;
      frames->largestHeight = height;
    }
  }
  bool reached(int width, int height) {
    std::lock_guard lock(mutex);
    return largestWidth == width && largestHeight == height;
  }
  int seen() {
    std::lock_guard lock(mutex);
    return count;
  }
};

class WholeLinkTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WholeLinkTest, ChromiumPhoneIsReceivedShownAndSteered) {
  const std::string codec = GetParam();
  GstEngine::Options engineOptions;
  engineOptions.localIpAddresses = {"127.0.0.1"};
  GstEngine engine(engineOptions);
  SignalingServer server([](const HelloMessage&) { return SignalingServer::Admission::trusted; }, [](const HelloMessage&) { return json::object(); },
                         "r-link", "Desk");
  std::unique_ptr<ReceiverPeer> peer;
  std::vector<json> reports;
  std::vector<std::shared_ptr<MediaStream>> streams;
  QObject::connect(&server, &SignalingServer::onSession, &server, [&](std::shared_ptr<SenderSession> session) {
    peer = std::make_unique<ReceiverPeer>(session, engine);
    QObject::connect(peer.get(), &ReceiverPeer::messages, peer.get(), [&](const TavioMessage& message) {
      if (const auto* unknown = std::get_if<UnknownMessage>(&message)) reports.push_back(unknown->object);
    });
    QObject::connect(peer.get(), &ReceiverPeer::changed, peer.get(), [&] {
      if (streams.empty() || streams.back() != peer->remoteStream()) streams.push_back(peer->remoteStream());
    });
  });
  const int port = await(server.start());
  auto reported = [&](const std::string& what) {
    std::vector<json> found;
    for (const auto& r : reports) {
      if (r.value("what", "") == what) found.push_back(r["data"]);
    }
    return found;
  };

  ChromiumPhone phone(port, codec);
  ASSERT_TRUE(waitUntil([&] { return peer && peer->remoteStream(); }, 30s));
  ASSERT_EQ(reported("answer").size(), 1u);
  EXPECT_NE(reported("answer")[0].get<std::string>().find(codec), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return !reported("ice").empty(); }, 30s));

  // The fake camera's 720p arrives once congestion control has let the sender ramp up.
  toolkit::QtTextureRegistry registry;
  auto renderer = engine.createVideoRenderer(registry);
  const std::int64_t textureId = renderer->initialize();
  Frames frames;
  TavioSetFrameSink(textureId, &Frames::sink, &frames);
  renderer->setSource(peer->remoteStream());
  EXPECT_TRUE(waitUntil([&] { return frames.reached(1280, 720); }, 60s));

  ASSERT_TRUE(waitUntil([&] {
    const LinkStats& s = peer->linkStats();
    return s.bitrateKbps > 0 && s.fps > 0 && s.width > 0 && s.codec.has_value();
  }, 30s));
  EXPECT_EQ(peer->linkStats().codec, codec);
  EXPECT_EQ(peer->peerState(), PeerConnectionState::connected);

  peer->sendControl(json{{"torch", true}});
  ASSERT_TRUE(waitUntil([&] { return !reported("control").empty(); }));
  EXPECT_EQ(reported("control")[0], (json{{"torch", true}}));
  ASSERT_TRUE(waitUntil([&] { return peer->state() && peer->state()->battery == 77; }));
  EXPECT_TRUE(peer->state()->settings.torch);
  peer->sendAction("nextLens");
  ASSERT_TRUE(waitUntil([&] { return !reported("action").empty(); }));
  EXPECT_EQ(reported("action")[0]["name"], "nextLens");

  // A renegotiation: the stream goes absent, then a fresh connection brings it back.
  const auto firstStream = peer->remoteStream();
  streams = {firstStream};
  peer->sendAction("offerAgain");
  ASSERT_TRUE(waitUntil([&] { return reported("answer").size() == 2 && peer->remoteStream(); }, 30s));
  ASSERT_GE(streams.size(), 3u);
  EXPECT_EQ(streams[1], nullptr);
  EXPECT_NE(peer->remoteStream(), firstStream);
  renderer->setSource(peer->remoteStream());
  const int before = frames.seen();
  EXPECT_TRUE(waitUntil([&] { return frames.seen() > before + 10; }, 30s));

  TavioSetFrameSink(textureId, nullptr, nullptr);
  renderer->dispose();
  await(peer->close());
  EXPECT_FALSE(peer->remoteStream());
  EXPECT_TRUE(reported("error").empty()) << reported("error")[0];
  await(server.stop());
}

INSTANTIATE_TEST_SUITE_P(Codecs, WholeLinkTest, ::testing::Values("VP8", "VP9", "H264"));

}  // namespace
