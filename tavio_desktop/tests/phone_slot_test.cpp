/*
 * Drives a PhoneSlot from both ends: a test phone talks to a real signalling server, while the
 * engine, the renderer and the native plug-in are fakes. A Rig connects the phone, wraps its
 * session in a slot and can deliver a stream; the slot then attaches the renderer's texture
 * through the plug-in. The fakes log their calls in order, and the tests compare those logs with
 * the slot's own state. Messages and replies arrive through the event loop, so tests wait for a
 * visible effect before they check.
 */
#include "phone_slot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "event_loop.h"
#include "media_fakes.h"
#include "test_phone.h"
#include "test_ports.h"
#include "toolkit/qt_messenger.h"

using namespace std::chrono_literals;
using json = nlohmann::json;
using tavio::app::PhoneSlot;
using tavio::app::TavioNative;
using testsupport::await;
using testsupport::TestPhone;
using testsupport::waitUntil;

namespace {

// One phone on a real server, wrapped in a slot over the fake engine, renderer and plug-in.
struct Rig {
  // The steps depend on each other: the port is known once the server has started, and the peer
  // needs the session that the phone's hello brings. Checks are EXPECT because ASSERT can't be
  // used in a constructor.
  Rig() {
    lumacast::SignalingOptions options;
    options.firstPort = testsupport::serverPorts().first;
    options.lastPort = testsupport::serverPorts().last;
    options.closeGrace = 1000ms;
    server = std::make_unique<lumacast::SignalingServer>([](const lumacast::HelloMessage&) { return lumacast::SignalingServer::Admission::trusted; },
                                                         [](const lumacast::HelloMessage&) { return json::object(); },
                                                         "r-slot", "Desk", options);
    // Connected before the server starts, so the session can't be missed.
    QObject::connect(server.get(), &lumacast::SignalingServer::onSession, server.get(),
                     [this](std::shared_ptr<lumacast::SenderSession> s) { session = std::move(s); });
    const int port = await(server->start());
    EXPECT_TRUE(phone.open(port));
    EXPECT_TRUE(phone.hello("phone-1", "", "Pixel"));
    EXPECT_TRUE(waitUntil([&] { return session != nullptr; }));
    slot = std::make_shared<PhoneSlot>(std::make_unique<lumacast::ReceiverPeer>(session, engine),
                                       std::make_unique<FakeRenderer>(rendererLog), native);
  }
  ~Rig() {
    // Tests that close the slot themselves also reset it, which skips this step. Otherwise the
    // slot closes while its server still runs.
    if (slot) await(slot->close());
    await(server->stop());
  }

  // The phone offers and the engine reports its stream.
  std::shared_ptr<FakeStream> deliverStream() {
    // The answer shows that the engine has made its connection, so the last one is there to report
    // the stream on.
    phone.sendJson({{"t", "offer"}, {"sdp", "v=0"}});
    EXPECT_TRUE(phone.waitFor("answer"));
    auto stream = std::make_shared<FakeStream>();
    engine.connections.back()->handlers.onTrack({stream});
    return stream;
  }

  // Members are destroyed in reverse order, so the slot goes before what it uses: the renderer
  // writes to rendererLog by reference, and the plug-in clears its handler on a channel made from
  // the messenger.
  FakeEngine engine;
  toolkit::QtMessenger messenger;
  FakePlugin plugin{messenger};
  TavioNative native{messenger};
  std::vector<std::string> rendererLog;
  std::unique_ptr<lumacast::SignalingServer> server;
  std::shared_ptr<lumacast::SenderSession> session;
  TestPhone phone;
  std::shared_ptr<PhoneSlot> slot;
};

}  // namespace

// The call lists count init's own tap as well. When declined, init and the two calls below each
// attach, which makes three, and no source becomes active. When accepted, init attaches and
// activates, and both calls return true without another native call.
TEST(PhoneSlotTest, FrameTapCallsTheNativeSideOnlyWhenSomethingChanged) {
  struct Case {
    const char* name;
    bool init;
    bool stream;
    bool attachAccepted;
    bool expected;
    std::vector<std::string> calls;  // after both ensureFrameTap calls
  } cases[] = {
      {"before init", false, true, true, false, {}},
      {"no stream yet", true, false, true, false, {}},
      {"declined attach is retried", true, true, false, false, {"attachSource(7)", "attachSource(7)", "attachSource(7)"}},
      {"tapped once", true, true, true, true, {"attachSource(7)", "setActiveSource(7)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.plugin.attachAnswer = c.attachAccepted;
    if (c.stream) {
      rig.deliverStream();
      ASSERT_TRUE(waitUntil([&] { return rig.slot->peer().remoteStream() != nullptr; }));
    }
    // With the stream present, init's stream handling taps once on its own.
    if (c.init) await(rig.slot->init());
    EXPECT_EQ(await(rig.slot->ensureFrameTap()), c.expected);
    EXPECT_EQ(await(rig.slot->ensureFrameTap()), c.expected);
    EXPECT_EQ(rig.plugin.calls, c.calls);
    EXPECT_EQ(rig.slot->tapped(), c.expected);
    // 7 is the fake renderer's default texture id.
    EXPECT_EQ(rig.slot->attachedTextureId(), c.expected ? std::optional<std::int64_t>(7) : std::nullopt);
  }
}

TEST(PhoneSlotTest, MuteSetBeforeTheStreamAppliesWhenItArrives) {
  for (const bool muted : {true, false}) {
    SCOPED_TRACE(muted);
    Rig rig;
    await(rig.slot->init());
    rig.slot->setAudioMuted(muted);
    const auto stream = rig.deliverStream();
    ASSERT_TRUE(waitUntil([&] { return rig.slot->tapped(); }));
    // The fake track starts enabled, so with muted true the slot must have switched it off; the
    // opposite setting then acts on the present track at once.
    EXPECT_EQ(stream->track->on, !muted);
    rig.slot->setAudioMuted(!muted);
    EXPECT_EQ(stream->track->on, muted);
  }
}

TEST(PhoneSlotTest, CapsComeFromTheHelloUntilAStateBringsSome) {
  Rig rig;
  const int helloFps = rig.session->hello().caps.maxFps;
  EXPECT_EQ(rig.slot->caps().maxFps, helloFps);
  // Differs from the hello's value whatever that is, so the two sources can't be confused.
  const int stateFps = helloFps + 30;
  struct Step {
    json state;
    int expectedFps;
  } steps[] = {
      {{{"t", "state"}, {"settings", json::object()}, {"battery", 50}, {"caps", {{"lenses", json::array()}, {"maxResolution", "p1080"}, {"maxFps", stateFps}}}},
       stateFps},
      // A state without capabilities keeps the last known ones.
      {{{"t", "state"}, {"settings", json::object()}, {"battery", 40}}, stateFps},
  };
  for (const auto& step : steps) {
    // The battery level marks which state has arrived: the second one leaves the frame rate at its
    // old value, so that alone couldn't show it was handled.
    const int battery = step.state["battery"];
    rig.phone.sendJson(step.state);
    ASSERT_TRUE(waitUntil([&] { return rig.slot->state() && rig.slot->state()->battery == battery; }));
    EXPECT_EQ(rig.slot->caps().maxFps, step.expectedFps);
  }
}

TEST(PhoneSlotTest, ActionWithoutArgumentsSendsAnEmptyMap) {
  Rig rig;
  rig.slot->action("nextLens");
  const auto message = rig.phone.waitFor("action");
  ASSERT_TRUE(message);
  // Compared as text, where an empty object reads {} and a missing value would read null.
  EXPECT_EQ(message->dump(), json({{"t", "action"}, {"name", "nextLens"}, {"args", json::object()}}).dump());
}

TEST(PhoneSlotTest, CloseDetachesDisposesAndClosesTheSession) {
  Rig rig;
  await(rig.slot->init());
  rig.deliverStream();
  ASSERT_TRUE(waitUntil([&] { return rig.slot->tapped(); }));
  await(rig.slot->close());
  EXPECT_EQ(rig.plugin.calls, (std::vector<std::string>{"attachSource(7)", "setActiveSource(7)", "detachSource(7)"}));
  // The first "no source" comes from init, before a stream exists. On closing, the source is taken
  // away before the renderer is disposed.
  EXPECT_EQ(rig.rendererLog, (std::vector<std::string>{"initialize", "no source", "source", "no source", "dispose"}));
  EXPECT_FALSE(rig.slot->tapped());
  EXPECT_TRUE(rig.phone.waitClosed());
  rig.slot.reset();
}

TEST(PhoneSlotTest, ClosedWhileItsTapIsBeingAttachedDetachesIt) {
  Rig rig;
  // Set before the stream arrives, since its arrival starts the attach.
  rig.plugin.holdAttach = true;
  await(rig.slot->init());
  rig.deliverStream();
  ASSERT_TRUE(waitUntil([&] { return rig.plugin.heldAttach != nullptr; }));
  // The phone leaves and its slot is dropped while the plug-in has not answered yet.
  await(rig.slot->close());
  // Watches the slot without keeping it alive; its expiry shows that the work left waiting on the
  // attach has ended.
  std::weak_ptr<PhoneSlot> weak = rig.slot;
  rig.slot.reset();
  std::exchange(rig.plugin.heldAttach, nullptr)->success(toolkit::Value(true));
  ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
  // What the late attach attached is detached again, and it never became the active source.
  EXPECT_EQ(rig.plugin.calls, (std::vector<std::string>{"attachSource(7)", "detachSource(7)"}));
}
