// The whole receiving link: Chromium as the phone, the real signalling server, a receiver peer
// per session and the GStreamer engine, for each video codec the phone can be limited to.
#include <gtest/gtest.h>

#include <memory>

#include "chromium_phone.h"
#include "event_loop.h"
#include "whole_link.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::await;
using testsupport::ShownFrames;
using testsupport::waitUntil;
using testsupport::WholeLink;

namespace {

class WholeLinkTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WholeLinkTest, ChromiumPhoneIsReceivedShownAndSteered) {
  const std::string codec = GetParam();
  WholeLink link("r-link", "Desk");
  const int port = await(link.server.start());

  ChromiumPhone phone(port, codec);
  ASSERT_TRUE(waitUntil([&] { return link.peer && link.peer->remoteStream(); }, 30s));
  ASSERT_EQ(link.reported("answer").size(), 1u);
  EXPECT_NE(link.reported("answer")[0].get<std::string>().find(codec), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return !link.reported("ice").empty(); }, 30s));

  // The fake camera's 720p arrives once congestion control has let the sender ramp up.
  auto frames = std::make_unique<ShownFrames>(link.engine, link.peer->remoteStream());
  EXPECT_TRUE(waitUntil([&] { return frames->reached(1280, 720); }, 60s));

  ASSERT_TRUE(waitUntil([&] {
    const LinkStats& s = link.peer->linkStats();
    return s.bitrateKbps > 0 && s.fps > 0 && s.width > 0 && s.codec.has_value();
  }, 30s));
  EXPECT_EQ(link.peer->linkStats().codec, codec);
  EXPECT_EQ(link.peer->peerState(), PeerConnectionState::connected);

  link.peer->sendControl(json{{"torch", true}});
  ASSERT_TRUE(waitUntil([&] { return !link.reported("control").empty(); }));
  EXPECT_EQ(link.reported("control")[0], (json{{"torch", true}}));
  ASSERT_TRUE(waitUntil([&] { return link.peer->state() && link.peer->state()->battery == 77; }));
  EXPECT_TRUE(link.peer->state()->settings.torch);
  link.peer->sendAction("nextLens");
  ASSERT_TRUE(waitUntil([&] { return !link.reported("action").empty(); }));
  EXPECT_EQ(link.reported("action")[0]["name"], "nextLens");

  // A renegotiation: the stream goes absent, then a fresh connection brings it back.
  const auto firstStream = link.peer->remoteStream();
  link.streams = {firstStream};
  link.peer->sendAction("offerAgain");
  ASSERT_TRUE(waitUntil([&] { return link.reported("answer").size() == 2 && link.peer->remoteStream(); }, 30s));
  ASSERT_GE(link.streams.size(), 3u);
  EXPECT_EQ(link.streams[1], nullptr);
  EXPECT_NE(link.peer->remoteStream(), firstStream);
  frames->show(link.peer->remoteStream());
  const int before = frames->seen();
  EXPECT_TRUE(waitUntil([&] { return frames->seen() > before + 10; }, 30s));

  frames.reset();
  await(link.peer->close());
  EXPECT_FALSE(link.peer->remoteStream());
  EXPECT_TRUE(link.reported("error").empty()) << link.reported("error")[0];
  await(link.server.stop());
}

INSTANTIATE_TEST_SUITE_P(Codecs, WholeLinkTest, ::testing::Values("VP8", "VP9", "H264"));

}  // namespace
