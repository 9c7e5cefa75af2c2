// The receiver peer on a real signalling session (server, WebSocket, phone client) with a
// scripted engine that records what the peer asks of it.
#include "lumacast_webrtc/receiver_peer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <string>
#include <vector>

#include "event_loop.h"
#include "lumacast_webrtc/signaling_server.h"
#include "stun_check.h"
#include "test_phone.h"
#include "test_ports.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::await;
using testsupport::TestPhone;
using testsupport::waitUntil;

namespace {

// The tests compare streams by shared_ptr, so the id only tells instances apart and no tracks are
// needed.
struct FakeStream : MediaStream {
  explicit FakeStream(std::string id) : id_(std::move(id)) {}
  std::string id() const override { return id_; }
  std::vector<std::shared_ptr<MediaStreamTrack>> audioTracks() const override { return {}; }
  std::string id_;
};

// Behaves like a real engine where it matters to the peer: candidates are refused before the
// remote description, and nothing is reported after close.
struct FakeConnection : PeerConnection {
  // What createAnswer returns. FakeEngine fills it in before prepare runs, so a test can replace
  // it there.
  std::string answerSdp;
  // setRemoteDescription, addCandidate, createAnswer and setLocalDescription add one line each
  // when they succeed, so comparing the whole list checks both the calls and their order.
  std::vector<std::string> log;
  // close leaves these in place, which lets a test deliver events after the peer has closed the
  // connection.
  Handlers handlers;
  // Empty until setRemoteDescription gets past its wait; addCandidate looks at this to refuse
  // early candidates.
  std::optional<SessionDescription> remote;
  bool holdRemote = false;  // keeps setRemoteDescription waiting while the test sends more
  bool failAnswer = false;
  bool failStats = false;
  int statsCalls = 0;
  std::vector<StatsReport> reports;
  bool closed = false;

  void setHandlers(Handlers h) override { handlers = std::move(h); }
  // Looks at holdRemote every 5 ms. While it waits, remote stays empty, so a candidate the peer
  // passes on too soon is refused.
  QCoro::Task<> setRemoteDescription(SessionDescription d) override {
    while (holdRemote) co_await QCoro::sleepFor(5ms);
    // The log line is built first because the next line moves d away.
    log.push_back("remote " + d.type + " " + d.sdp);
    remote = std::move(d);
  }
  // co_return of a member needs an explicit copy: QCoro 0.8 moves from a non-const lvalue.
  QCoro::Task<std::optional<SessionDescription>> getRemoteDescription() override {
    co_return std::optional<SessionDescription>(remote);
  }
  QCoro::Task<> addCandidate(IceCandidate c) override {
    // A candidate handed over too early leaves no log line, so the comparison of the log fails.
    if (!remote) throw EngineError("no remote description");
    // Missing fields show up as "-" and -1, so a lost mid or index is visible. Candidate c1 with
    // mid 0 and index 0 gives "add c1 0 0".
    log.push_back("add " + c.candidate.value_or("-") + " " + c.sdpMid.value_or("-") + " " +
                  std::to_string(c.sdpMLineIndex.value_or(-1)));
    co_return;
  }
  QCoro::Task<SessionDescription> createAnswer() override {
    // Makes the answer arrive in a later turn of the event loop, so the peer has to get through a
    // truly asynchronous step.
    co_await QCoro::sleepFor(1ms);
    if (failAnswer) throw EngineError("cannot answer");
    log.push_back("createAnswer");
    co_return SessionDescription{answerSdp, "answer"};
  }
  QCoro::Task<> setLocalDescription(SessionDescription d) override {
    log.push_back("local " + d.type + " " + d.sdp);
    co_return;
  }
  QCoro::Task<std::vector<StatsReport>> getStats() override {
    // Counted before the failure check, so failed rounds are included and a test can wait for
    // them.
    ++statsCalls;
    if (failStats) throw EngineError("no statistics");
    co_return std::vector<StatsReport>(reports);
  }
  QCoro::Task<> close() override {
    closed = true;
    co_return;
  }

  // Events as the engine would deliver them, on the main loop.
  void emitCandidate(std::optional<std::string> text, std::string mid, std::int64_t index) {
    handlers.onIceCandidate(IceCandidate{std::move(text), std::move(mid), index});
  }
};

// connections and configurations grow together, so the same index in both belongs to the same
// createPeerConnection call. The shared_ptr kept here also lets tests inspect a connection after
// the peer has let go of it.
struct FakeEngine : WebRtcEngine {
  std::vector<std::shared_ptr<FakeConnection>> connections;
  std::vector<RtcConfiguration> configurations;
  // Runs on each new connection before the peer gets it. A test has to set it before sending the
  // offer, because afterwards the peer may already be past the call it wants to influence.
  std::function<void(FakeConnection&)> prepare = [](FakeConnection&) {};

  std::shared_ptr<PeerConnection> createPeerConnection(const RtcConfiguration& configuration) override {
    configurations.push_back(configuration);
    auto c = std::make_shared<FakeConnection>();
    // size() is read before the new entry is added, so the first connection answers "answer-1" and
    // the second "answer-2".
    c->answerSdp = "answer-" + std::to_string(connections.size() + 1);
    prepare(*c);
    connections.push_back(c);
    return c;
  }
};

json ice(const std::string& text, const std::string& mid = "0", int index = 0) {
  return {{"t", "ice"}, {"candidate", text}, {"sdpMid", mid}, {"sdpMLineIndex", index}};
}

json offer(const std::string& sdp) { return {{"t", "offer"}, {"sdp", sdp}}; }

// One phone joined to a real server, its session wrapped in a peer on the fake engine.
struct Rig {
  // Builds the parts in the order they depend on each other: server, phone with its hello, the
  // session the server announces, and the peer around that session. No offer has been sent when it
  // returns. The relay is not owned, so the caller must keep it alive as long as the rig.
  explicit Rig(IceTcpRelay* relay = nullptr) {
    SignalingOptions options;
    options.firstPort = testsupport::serverPorts().first;
    options.lastPort = testsupport::serverPorts().last;
    options.closeGrace = 1000ms;
    server = std::make_unique<SignalingServer>([](const HelloMessage&) { return SignalingServer::Admission::trusted; },
                                               [](const HelloMessage&) { return json::object(); }, "r-peer",
                                               "Desk", options);
    // Connected before the server starts, so the announcement of the phone's session cannot be
    // missed.
    QObject::connect(server.get(), &SignalingServer::onSession, server.get(),
                     [this](std::shared_ptr<SenderSession> s) { session = std::move(s); });
    const int port = await(server->start());
    EXPECT_TRUE(phone.open(port));
    EXPECT_TRUE(phone.hello("phone-1", ""));
    // The phone having its welcome does not prove that the onSession slot has run, and the peer
    // needs the session.
    EXPECT_TRUE(waitUntil([&] { return session != nullptr; }));
    ReceiverPeer::Options peerOptions;
    // With a round every 20 ms, a test can wait for several of them and still finish quickly.
    peerOptions.statsInterval = 20ms;
    peerOptions.iceTcpRelay = relay;
    peer = std::make_unique<ReceiverPeer>(session, engine, peerOptions);
    // Records the value from before the first track, so the list of distinct values starts with
    // it.
    streams.push_back(peer->remoteStream());
    QObject::connect(peer.get(), &ReceiverPeer::changed, peer.get(), [this] {
      // changed also fires for things other than the stream, such as a new state. Comparing with
      // the last entry only keeps repeats out, while a value that returns later is listed again:
      // null, a, null, b.
      if (streams.empty() || streams.back() != peer->remoteStream()) streams.push_back(peer->remoteStream());
    });
    QObject::connect(peer.get(), &ReceiverPeer::messages, peer.get(),
                     [this](const TavioMessage& m) { published.push_back(toJson(m)); });
  }

  // The peer closes first, so the session ends through the peer and not through the server's
  // shutdown. Tests that have closed the peer themselves cause a second close here, which it has
  // to tolerate.
  ~Rig() {
    if (peer) await(peer->close());
    await(server->stop());
  }

  // Sends an offer and waits until the phone holds the answer.
  json answered(const std::string& sdp) {
    phone.sendJson(offer(sdp));
    // If no answer comes in time the result is a null json, which fails is_object(),
    // contains("sdp") and a comparison with a real answer.
    return phone.waitFor("answer").value_or(json());
  }

  // Once this action reaches the phone, everything the peer sent before it has arrived too.
  std::vector<json> receivedBeforeMarker(const std::string& type) {
    peer->sendAction("marker");
    EXPECT_TRUE(phone.waitFor("action"));
    std::vector<json> found;
    // received() still holds messages that an earlier waitFor has returned, so the result covers
    // the phone's whole history and not just what came since the last call.
    for (const auto& m : phone.received()) {
      if (m.value("t", "") == type) found.push_back(m);
    }
    return found;
  }

  // A state sent after other messages arrives after them: once it shows, they are all in.
  void flushPhone() {
    // Each call adds another counting connection, so one signal may raise stateCount by more than
    // one. That is harmless because only growth beyond this value is asked for.
    const auto before = stateCount;
    QObject::connect(peer.get(), &ReceiverPeer::changed, peer.get(), [this] { ++stateCount; });
    phone.sendJson({{"t", "state"}, {"settings", {{"zoom", 1.5}}}, {"battery", 80}});
    // A rising count could come from some other change, so the battery level of 80, which the
    // tests send in no other message, shows that this very state has been applied.
    EXPECT_TRUE(waitUntil([&] { return stateCount > before && peer->state() && peer->state()->battery == 80; }));
  }

  // Members are destroyed in reverse order, so the peer goes before the phone, session, server and
  // engine it works with. Keep it declared after them.
  FakeEngine engine;
  std::unique_ptr<SignalingServer> server;
  std::shared_ptr<SenderSession> session;
  TestPhone phone;
  std::unique_ptr<ReceiverPeer> peer;
  std::vector<std::shared_ptr<MediaStream>> streams;  // each distinct remoteStream value seen
  std::vector<json> published;
  int stateCount = 0;
};

}  // namespace

TEST(ReceiverPeerTest, AnswersWithTheEngineConfigurationAndOrdersCandidates) {
  struct Case {
    std::vector<std::string> beforeOffer;
    std::vector<std::string> whileAnswering;  // sent while the remote description is pending
  } cases[] = {{{"c1", "c2", "c3"}, {}}, {{}, {"d1", "d2"}}, {{"c1"}, {"d1", "d2"}}};
  for (const auto& c : cases) {
    // The two counts become the digits of the trace: one candidate before the offer and two during
    // the answer show as 12.
    SCOPED_TRACE(c.beforeOffer.size() * 10 + c.whileAnswering.size());
    Rig rig;
    // Set before the offer goes out, as setRemoteDescription would otherwise finish before the
    // test could send anything in between.
    rig.engine.prepare = [](FakeConnection& f) { f.holdRemote = true; };
    for (const auto& text : c.beforeOffer) rig.phone.sendJson(ice(text, "0", 0));
    rig.phone.sendJson(offer("v=0 offer"));
    ASSERT_TRUE(waitUntil([&] { return rig.engine.connections.size() == 1; }));
    auto& pc = *rig.engine.connections.back();
    for (const auto& text : c.whileAnswering) rig.phone.sendJson(ice(text, "1", 1));
    // Proves that the peer has received every candidate while the description is still held.
    // Releasing it sooner would let some of them arrive after the description and miss the case
    // being tested.
    rig.flushPhone();
    pc.holdRemote = false;
    const auto answer = rig.phone.waitFor("answer");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (json{{"t", "answer"}, {"sdp", "answer-1"}}));

    // Candidates must follow the remote description in the order they were sent, and all of them
    // come before the answer. The third case gives remote, c1, d1, d2, createAnswer, local.
    std::vector<std::string> expected{"remote offer v=0 offer"};
    for (const auto& text : c.beforeOffer) expected.push_back("add " + text + " 0 0");
    for (const auto& text : c.whileAnswering) expected.push_back("add " + text + " 1 1");
    expected.push_back("createAnswer");
    expected.push_back("local answer answer-1");
    EXPECT_EQ(pc.log, expected);
    const RtcConfiguration& configuration = rig.engine.configurations.at(0);
    // An empty list means that neither a STUN nor a TURN server is configured.
    EXPECT_TRUE(configuration.iceServers.empty());
    EXPECT_EQ(configuration.sdpSemantics, "unified-plan");
    EXPECT_EQ(configuration.bundlePolicy, "max-bundle");
    EXPECT_EQ(configuration.rtcpMuxPolicy, "require");

    // Once the remote description is there, a candidate goes straight in.
    rig.phone.sendJson(ice("late", "0", 0));
    ASSERT_TRUE(waitUntil([&] { return pc.log.back() == "add late 0 0"; }));
  }
}

TEST(ReceiverPeerTest, LocalCandidatesReachThePhoneExceptEndOfGathering) {
  Rig rig;
  ASSERT_EQ(rig.answered("o"), (json{{"t", "answer"}, {"sdp", "answer-1"}}));
  auto& pc = *rig.engine.connections.back();
  pc.emitCandidate("candidate:1 1 UDP 1 127.0.0.1 5000 typ host", "0", 0);
  // A candidate without text marks the end of gathering. The real candidate for mid 1 that follows
  // must still be forwarded, so this mark may not end the forwarding.
  pc.emitCandidate(std::nullopt, "0", 0);
  pc.emitCandidate("candidate:2 1 UDP 1 127.0.0.1 5002 typ host", "1", 1);
  pc.emitCandidate(std::nullopt, "", 0);
  // Comparing the complete list shows that nothing was sent for the two end marks and that the
  // order was kept.
  EXPECT_EQ(rig.receivedBeforeMarker("ice"),
            (std::vector<json>{
                {{"t", "ice"}, {"candidate", "candidate:1 1 UDP 1 127.0.0.1 5000 typ host"}, {"sdpMid", "0"},
                 {"sdpMLineIndex", 0}},
                {{"t", "ice"}, {"candidate", "candidate:2 1 UDP 1 127.0.0.1 5002 typ host"}, {"sdpMid", "1"},
                 {"sdpMLineIndex", 1}},
            }));
}

// The test phone connects from 127.0.0.1, as a phone on USB does through adb: only the loopback
// passive TCP candidate changes, to the relay's port, which then leads to that candidate's agent
// until the connection is replaced.
TEST(ReceiverPeerTest, PhoneOnUsbGetsTheRelayPortForTheLoopbackTcpCandidate) {
  // Plays the part of the engine's passive TCP candidate: a connection that the relay passes on
  // ends up here.
  QTcpServer agent;
  ASSERT_TRUE(agent.listen(QHostAddress::LocalHost));
  IceTcpRelay relay;
  // Port 0 lets the system pick a free port, which the test then reads from relay.port().
  ASSERT_TRUE(relay.listen(0));
  Rig rig(&relay);
  // The port is rewritten for phones on USB, so this tells a wrongly detected transport apart from
  // a failed rewrite.
  ASSERT_EQ(rig.session->transport(), LinkTransport::usb);
  // The user fragment Rcv1 is what the check "Rcv1:Phone" names further down, and it leads the
  // relay to this connection.
  rig.engine.prepare = [](FakeConnection& f) { f.answerSdp = "v=0\r\na=ice-ufrag:Rcv1\r\na=ice-pwd:x\r\n"; };
  ASSERT_TRUE(rig.answered("o").contains("sdp"));
  auto& pc = *rig.engine.connections.back();
  const std::string passive = "candidate:3 1 TCP 1010827519 127.0.0.1 %1 typ host tcptype passive";
  // Each of these misses one condition for the rewrite: the first is UDP, the second is active,
  // and the third is not a loopback address.
  const std::vector<std::string> kept = {
      "candidate:1 1 UDP 2015363327 127.0.0.1 34228 typ host",
      "candidate:2 1 TCP 1015021823 127.0.0.1 9 typ host tcptype active",
      "candidate:4 1 TCP 1010827519 10.0.0.5 36875 typ host tcptype passive",
  };
  for (const auto& text : kept) pc.emitCandidate(text, "0", 0);
  // The same template is filled with the agent's port here and with the relay's port in the
  // expected list, so the port is the only part allowed to change.
  pc.emitCandidate(QString::fromStdString(passive).arg(agent.serverPort()).toStdString(), "0", 0);
  std::vector<std::string> sent;
  for (const auto& m : rig.receivedBeforeMarker("ice")) sent.push_back(m["candidate"]);
  std::vector<std::string> expected = kept;
  expected.push_back(QString::fromStdString(passive).arg(relay.port()).toStdString());
  EXPECT_EQ(sent, expected);

  // Connects to the relay and sends the given bytes first, since the relay chooses the target by
  // them. The caller has to hold on to the returned socket, because destroying it closes the
  // connection.
  auto connectWith = [&](const std::string& opening) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(relay.port()));
    EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
    socket->write(opening.data(), static_cast<qint64>(opening.size()));
    return socket;
  };
  auto first = connectWith(stuncheck::check("Rcv1:Phone"));
  EXPECT_TRUE(waitUntil([&] { return agent.hasPendingConnections(); }));
  EXPECT_EQ(relay.relayed(), 1);

  // A renegotiation replaces the connection: its user fragment no longer leads anywhere.
  rig.engine.prepare = [](FakeConnection& f) { f.answerSdp = "v=0\r\na=ice-ufrag:Rcv2\r\n"; };
  ASSERT_TRUE(rig.answered("o2").contains("sdp"));
  auto stale = connectWith(stuncheck::check("Rcv1:Phone"));
  // connectWith has already seen this socket connected, because the relay can only judge it by the
  // bytes that follow. The drop therefore shows as a later disconnect and not as a refused
  // connection.
  EXPECT_TRUE(waitUntil([&] { return stale->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(relay.relayed(), 1);
}

TEST(ReceiverPeerTest, SendControlShowsItsEffectBeforeThePhoneConfirms) {
  struct Case {
    const char* name;
    std::optional<json> phoneState;
    json patch;
    StateMessage expected;
  };
  // Without a report to build on, the expected guess is a default state with only the patch
  // applied.
  StateMessage fromDefaults;
  fromDefaults.settings.torch = true;
  const json reported = {{"t", "state"},     {"settings", {{"zoom", 2.0}, {"fps", 60}}}, {"battery", 40},
                         {"charging", true}, {"thermal", "serious"},                   {"streaming", false}};
  // The patch may touch only what it names: zoom goes from 2.0 to 3.0 and torch comes on, while
  // fps 60, battery 40 and the other reported values stay.
  StateMessage fromReported = StateMessage::fromJson(reported);
  fromReported.settings.zoom = 3.0;
  fromReported.settings.torch = true;
  const Case cases[] = {
      {"no state yet", std::nullopt, {{"torch", true}}, fromDefaults},
      {"after a reported state", reported, {{"zoom", 3.0}, {"torch", true}}, fromReported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    ASSERT_TRUE(rig.answered("o").is_object());
    if (c.phoneState) {
      rig.phone.sendJson(*c.phoneState);
      // The control must be applied on top of this report, so the peer has to hold it before
      // sendControl is called.
      ASSERT_TRUE(waitUntil([&] { return rig.peer->state().has_value(); }));
    }
    rig.peer->sendControl(c.patch);
    // There is deliberately no wait after sendControl: the expected state must be there as soon as
    // the call returns.
    ASSERT_TRUE(rig.peer->state());
    EXPECT_EQ(*rig.peer->state(), c.expected);
    const auto control = rig.phone.waitFor("control");
    ASSERT_TRUE(control);
    EXPECT_EQ(*control, (json{{"t", "control"}, {"patch", c.patch}}));

    // The phone's next report replaces the guess.
    rig.flushPhone();
    // flushPhone reports zoom 1.5 and does not mention torch. The torch must therefore fall back
    // to off and not keep the guessed value.
    EXPECT_EQ(rig.peer->state()->settings.zoom, 1.5);
    EXPECT_FALSE(rig.peer->state()->settings.torch);
  }
}

TEST(ReceiverPeerTest, SecondOfferGetsAFreshConnectionAndStream) {
  Rig rig;
  ASSERT_EQ(rig.answered("first")["sdp"], "answer-1");
  auto first = rig.engine.connections.at(0);
  const auto streamA = std::make_shared<FakeStream>("a");
  first->handlers.onTrack({});  // a track without streams leaves remoteStream alone
  // Of several streams the first one counts.
  first->handlers.onTrack({streamA, std::make_shared<FakeStream>("other")});
  first->handlers.onConnectionState(PeerConnectionState::connected);
  EXPECT_EQ(rig.peer->remoteStream(), streamA);
  EXPECT_EQ(rig.peer->peerState(), PeerConnectionState::connected);

  ASSERT_EQ(rig.answered("second")["sdp"], "answer-2");
  auto second = rig.engine.connections.at(1);
  EXPECT_TRUE(first->closed);
  EXPECT_FALSE(second->closed);
  EXPECT_EQ(second->log.front(), "remote offer second");
  // The old stream must be gone as soon as the new connection has answered, even though no new
  // track has arrived yet.
  EXPECT_EQ(rig.peer->remoteStream(), nullptr);
  const auto streamB = std::make_shared<FakeStream>("b");
  second->handlers.onTrack({streamB});
  second->handlers.onConnectionState(PeerConnectionState::connecting);
  // The null between the two streams shows that listeners were told about the reset and did not
  // jump from a straight to b.
  EXPECT_EQ(rig.streams, (std::vector<std::shared_ptr<MediaStream>>{nullptr, streamA, nullptr, streamB}));
  EXPECT_EQ(rig.peer->peerState(), PeerConnectionState::connecting);
}

TEST(ReceiverPeerTest, FailedAnswerSendsNothingAndTheNextOfferIsAnswered) {
  Rig rig;
  rig.engine.prepare = [](FakeConnection& f) { f.failAnswer = true; };
  rig.phone.sendJson(offer("first"));
  // prepare runs before the connection is listed, so from here on the first one has its failAnswer
  // and resetting prepare affects only the second.
  ASSERT_TRUE(waitUntil([&] { return rig.engine.connections.size() == 1; }));
  rig.engine.prepare = [](FakeConnection&) {};
  ASSERT_EQ(rig.answered("second")["sdp"], "answer-2");
  // This counts the answers since the phone connected. The single one is "answer-2", so the failed
  // attempt sent nothing.
  EXPECT_EQ(rig.receivedBeforeMarker("answer").size(), 1u);
  EXPECT_TRUE(rig.engine.connections.at(0)->closed);
}

TEST(ReceiverPeerTest, StatisticsEverySecondAndFailedRoundsKeepTheRecord) {
  Rig rig;
  rig.engine.prepare = [](FakeConnection& f) {
    // The inbound entry refers to its codec through codecId "c", and the mime type "video/VP8" has
    // to come out as just "VP8".
    f.reports = {
        {"c", "codec", {{"mimeType", "video/VP8"}}},
        {"in", "inbound-rtp", {{"kind", "video"}, {"frameWidth", 1280}, {"frameHeight", 720}, {"codecId", "c"}}},
    };
  };
  EXPECT_EQ(rig.peer->linkStats(), LinkStats{});
  ASSERT_TRUE(rig.answered("o").is_object());
  auto& pc = *rig.engine.connections.back();
  ASSERT_TRUE(waitUntil([&] { return rig.peer->linkStats().codec.has_value(); }));
  const LinkStats seen = rig.peer->linkStats();
  EXPECT_EQ(seen.codec, "VP8");
  EXPECT_EQ(seen.width, 1280);
  EXPECT_EQ(seen.height, 720);
  // The reports say nothing about the transport, so this value has to come from the session.
  EXPECT_EQ(seen.transport, rig.session->transport());

  pc.failStats = true;
  const int calls = pc.statsCalls;
  // A call is counted when a round begins. Waiting for three more, not one, leaves time for the
  // outcome of earlier failed rounds to show.
  ASSERT_TRUE(waitUntil([&] { return pc.statsCalls >= calls + 3; }));
  EXPECT_EQ(rig.peer->linkStats(), seen);
  pc.failStats = false;
  // A text where a number belongs spoils the round, and the earlier record with VP8 and 1280 by
  // 720 has to remain.
  pc.reports = {{"in", "inbound-rtp", {{"kind", "video"}, {"framesPerSecond", "not a number"}}}};
  const int later = pc.statsCalls;
  ASSERT_TRUE(waitUntil([&] { return pc.statsCalls >= later + 3; }));
  EXPECT_EQ(rig.peer->linkStats(), seen);

  // Without a connection there are no more rounds.
  await(rig.peer->close());
  const int closedAt = pc.statsCalls;
  // This spans five intervals of 20 ms, so a timer still running would raise the count.
  testsupport::pump(100ms);
  EXPECT_EQ(pc.statsCalls, closedAt);
}

TEST(ReceiverPeerTest, OtherMessagesArePublishedUntilClose) {
  Rig rig;
  const json custom = {{"t", "custom"}, {"x", 1}};
  const json action = {{"t", "action"}, {"name", "hello"}, {"args", json::object()}};
  rig.phone.sendJson(custom);
  rig.phone.sendJson(action);
  rig.flushPhone();
  // The state sent by flushPhone is not in this list, because the peer takes it into state() and
  // does not publish it.
  EXPECT_EQ(rig.published, (std::vector<json>{custom, action}));
  EXPECT_EQ(rig.peer->state()->battery, 80);
}

TEST(ReceiverPeerTest, CloseWithoutOfferClosesOnlyTheSession) {
  Rig rig;
  await(rig.peer->close());
  // The peer asks the engine for a connection only when an offer arrives.
  EXPECT_TRUE(rig.engine.connections.empty());
  EXPECT_FALSE(rig.session->isOpen());
  ASSERT_TRUE(rig.phone.waitClosed());
  // The timeout is 0 because the bye has to precede the close, so the phone must already have it.
  const auto bye = rig.phone.waitFor("bye", 0);
  ASSERT_TRUE(bye);
  EXPECT_FALSE(bye->contains("reason"));
  EXPECT_TRUE(rig.published.empty());
  EXPECT_EQ(rig.peer->remoteStream(), nullptr);
}

TEST(ReceiverPeerTest, CloseEndsTheConnectionAndTheSession) {
  Rig rig;
  ASSERT_TRUE(rig.answered("o").is_object());
  // A copy of the shared_ptr, so the connection can still be used to send late events after the
  // peer has closed it.
  auto pc = rig.engine.connections.back();
  pc->handlers.onTrack({std::make_shared<FakeStream>("a")});
  await(rig.peer->close());
  EXPECT_TRUE(pc->closed);
  EXPECT_EQ(rig.peer->remoteStream(), nullptr);
  EXPECT_TRUE(rig.phone.waitClosed());
  // Late events of the closed connection change nothing.
  pc->handlers.onTrack({std::make_shared<FakeStream>("late")});
  pc->emitCandidate("candidate:9 1 UDP 1 127.0.0.1 9 typ host", "0", 0);
  EXPECT_EQ(rig.peer->remoteStream(), nullptr);
}
