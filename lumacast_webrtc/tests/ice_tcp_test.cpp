/*
 * Checks how a receiver leads a phone's ICE-over-TCP connection through one known port to the
 * right agent. The first tests feed plain strings and bytes to the helpers that parse candidates,
 * SDP and the opening STUN check. The fixture then runs a real relay between loopback sockets: a
 * route ties a user fragment to an agent's port, the phone's first check names that fragment, and
 * the relay joins the two sockets. Routes must be set before the phone's bytes arrive, and sockets
 * move only while waitUntil or pump runs the event loop.
 */
#include "lumacast_webrtc/ice_tcp.h"
#include "lumacast_webrtc/ice_tcp_relay.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event_loop.h"
#include "stun_check.h"

using namespace std::chrono_literals;
using lumacast::FirstCheck;
using lumacast::IceTcpRelay;
using testsupport::pump;
using testsupport::waitUntil;
using namespace stuncheck;

namespace {

TEST(IceTcp, PortSitsNextToTheSignallingPort) { EXPECT_EQ(lumacast::iceTcpPort(47800), 47801); }

// Each refused row breaks one condition: wrong tcptype, UDP, an address other than loopback, a
// type other than host, a port above 65535, a port with a letter in it, or a line that ends early.
// Protocol case doesn't matter, and trailing extensions such as "generation 0" are allowed.
TEST(IceTcp, OnlyLoopbackPassiveTcpHostCandidatesAreRelayed) {
  struct Case {
    std::string candidate;
    std::optional<int> port;
  };
  const std::vector<Case> cases = {
      {"candidate:3 1 TCP 1010827519 127.0.0.1 36875 typ host tcptype passive", 36875},
      {"candidate:3 1 tcp 1010827519 127.0.0.1 9 typ host tcptype passive generation 0", 9},
      {"candidate:2 1 TCP 1015021823 127.0.0.1 9 typ host tcptype active", std::nullopt},
      {"candidate:1 1 UDP 2015363327 127.0.0.1 34228 typ host", std::nullopt},
      {"candidate:3 1 TCP 1010827519 192.168.1.20 36875 typ host tcptype passive", std::nullopt},
      {"candidate:4 1 TCP 1010827519 127.0.0.1 36875 typ srflx raddr 0.0.0.0 rport 0 tcptype passive", std::nullopt},
      {"candidate:3 1 TCP 1010827519 127.0.0.1 70000 typ host tcptype passive", std::nullopt},
      {"candidate:3 1 TCP 1010827519 127.0.0.1 36x75 typ host tcptype passive", std::nullopt},
      {"candidate:3 1 TCP", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lumacast::loopbackPassiveTcpPort(c.candidate), c.port) << c.candidate;
}

TEST(IceTcp, RewritingAPortKeepsTheRestOfTheCandidate) {
  EXPECT_EQ(lumacast::withCandidatePort("candidate:3 1 TCP 1010827519 127.0.0.1 36875 typ host tcptype passive", 47801),
            "candidate:3 1 TCP 1010827519 127.0.0.1 47801 typ host tcptype passive");
  // With too few fields to hold a port, the text comes back unchanged instead of failing.
  EXPECT_EQ(lumacast::withCandidatePort("candidate:3 1 TCP", 47801), "candidate:3 1 TCP");
}

TEST(IceTcp, UserFragmentIsReadFromItsOwnLine) {
  EXPECT_EQ(lumacast::iceUfrag("v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=ice-ufrag:Xy9q\r\na=ice-pwd:p\r\n"), "Xy9q");
  // Bare newlines count as line ends too, and the first of two fragments wins.
  EXPECT_EQ(lumacast::iceUfrag("v=0\na=ice-ufrag:abc\na=ice-ufrag:def\n"), "abc");
  // The attribute has to start its line, so the same text behind "b=" is no match.
  EXPECT_EQ(lumacast::iceUfrag("v=0\r\nb=a=ice-ufrag:no\r\n"), std::nullopt);
  EXPECT_EQ(lumacast::iceUfrag("v=0\r\na=ice-ufrag:\r\n"), std::nullopt);
}

TEST(IceTcp, FirstCheckNamesTheReceiversUserFragment) {
  using Status = FirstCheck::Status;
  const std::string good = check("Rcv1:Phone2");
  struct Case {
    std::string name;
    std::string bytes;
    Status status;
    std::string ufrag;
  };
  // Incomplete means more bytes could still make a check, so the relay may go on reading; invalid
  // means none could. An oversized length is refused from its two bytes alone, without waiting for
  // a body.
  const std::vector<Case> cases = {
      {"whole check", good, Status::complete, "Rcv1"},
      {"check and media behind it", good + "more", Status::complete, "Rcv1"},
      {"nothing yet", "", Status::incomplete, ""},
      {"half a length", good.substr(0, 1), Status::incomplete, ""},
      {"part of the check", good.substr(0, good.size() - 1), Status::incomplete, ""},
      {"not a request", framed(attribute(0x0006, "a:b"), 0x0101), Status::invalid, ""},
      {"no magic cookie", framed(attribute(0x0006, "a:b"), 0x0001, 0x12345678), Status::invalid, ""},
      {"no username", framed(attribute(0x0024, "abcd")), Status::invalid, ""},
      {"username without colon", check("Rcv1"), Status::invalid, ""},
      {"username with empty fragment", check(":Phone2"), Status::invalid, ""},
      {"frame shorter than a header", big16(8) + std::string(8, '\0'), Status::invalid, ""},
      {"frame too long for a check", big16(lumacast::kMaxFirstCheckBytes + 1), Status::invalid, ""},
      {"TLS instead of a check", bytes({0x16, 0x03, 0x01, 0x02, 0x00}), Status::invalid, ""},
  };
  for (const Case& c : cases) {
    const FirstCheck read = lumacast::readFirstCheck(c.bytes);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.receiverUfrag, c.ufrag) << c.name;
    // The size covers the check only: with "more" behind it, the result is still good.size(),
    // which leaves the media bytes out.
    if (c.status == Status::complete) {
      EXPECT_EQ(read.size, good.size()) << c.name;
    }
  }
}

// Loopback sockets playing the phone and one ICE agent's passive port.
class IceTcpRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(agent.listen(QHostAddress::LocalHost));
    // Port 0 lets the system pick a free port, so test runs don't collide on a fixed one.
    ASSERT_TRUE(relay.listen(0));
    ASSERT_NE(relay.port(), 0);
  }

  // The write is only queued here; the bytes leave once the caller runs the event loop. EXPECT is
  // used because ASSERT needs a function that returns void.
  std::unique_ptr<QTcpSocket> phoneSending(const std::string& opening) {
    auto phone = std::make_unique<QTcpSocket>();
    phone->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(relay.port()));
    EXPECT_TRUE(waitUntil([&] { return phone->state() == QAbstractSocket::ConnectedState; }));
    phone->write(opening.data(), static_cast<qint64>(opening.size()));
    return phone;
  }

  QTcpServer agent;
  IceTcpRelay relay;
};

TEST_F(IceTcpRelayTest, ConnectionGoesToTheAgentItsCheckNamesByteForByte) {
  relay.route("Rcv1", agent.serverPort());
  // A second route to another port shows that the fragment picks the target: a wrong choice would
  // leave the agent without a connection.
  relay.route("Other", 9);
  const std::string opening = check("Rcv1:Phone2") + "media";
  auto phone = phoneSending(opening);
  ASSERT_TRUE(waitUntil([&] { return agent.hasPendingConnections(); }));
  QTcpSocket* atAgent = agent.nextPendingConnection();
  QByteArray received;
  // TCP may deliver the opening in several pieces, so they are gathered until the full length is
  // there.
  ASSERT_TRUE(waitUntil([&] {
    received += atAgent->readAll();
    return received.size() >= static_cast<qsizetype>(opening.size());
  }));
  EXPECT_EQ(received.toStdString(), opening);
  EXPECT_EQ(relay.relayed(), 1);

  // Both directions, larger than any one read.
  const QByteArray toPhone(3 << 20, 'a');
  atAgent->write(toPhone);
  QByteArray atPhone;
  ASSERT_TRUE(waitUntil([&] {
    atPhone += phone->readAll();
    return atPhone.size() >= toPhone.size();
  }, 30s));
  EXPECT_EQ(atPhone, toPhone);
  phone->write("later");
  ASSERT_TRUE(waitUntil([&] { return atAgent->bytesAvailable() >= 5; }));
  EXPECT_EQ(atAgent->readAll(), "later");

  // The agent going away ends the phone's connection.
  atAgent->close();
  EXPECT_TRUE(waitUntil([&] { return phone->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(IceTcpRelayTest, ConnectionsNoAgentClaimsAreClosed) {
  relay.route("Rcv1", agent.serverPort());
  // Gone gets the agent's working port, so only the unroute can explain why its connection is
  // closed.
  relay.route("Gone", agent.serverPort());
  relay.unroute("Gone");
  for (const std::string& opening : {check("Nobody:Phone2"), check("Gone:Phone2"), std::string("GET / HTTP/1.1\r\n\r\n")}) {
    auto phone = phoneSending(opening);
    EXPECT_TRUE(waitUntil([&] { return phone->state() == QAbstractSocket::UnconnectedState; }));
  }
  // A connection that must not appear can't be waited for, so the loop runs a little longer to let
  // a wrong one show up.
  pump(200ms);
  EXPECT_FALSE(agent.hasPendingConnections());
  EXPECT_EQ(relay.relayed(), 0);
}

TEST_F(IceTcpRelayTest, ClosingDropsConnectionsAndThePort) {
  relay.route("Rcv1", agent.serverPort());
  auto phone = phoneSending(check("Rcv1:Phone2"));
  ASSERT_TRUE(waitUntil([&] { return agent.hasPendingConnections(); }));
  // Read before close, since port() gives 0 afterwards and the last step needs the old number.
  const int port = relay.port();
  relay.close();
  EXPECT_EQ(relay.port(), 0);
  EXPECT_TRUE(waitUntil([&] { return phone->state() == QAbstractSocket::UnconnectedState; }));
  // The port is free again for the next listen.
  EXPECT_TRUE(relay.listen(port));
}

}  // namespace
