// ICE over TCP through one fixed local port, for phones that reach this machine only through the
// TCP ports adb forwards: where that port is, and the bits of ICE text and framing read to route
// a phone's connection to the ICE agent it belongs to. Plain functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumacast {

// The fixed port next to the signalling port, so the USB bridge can forward both.
constexpr int iceTcpPort(int signalingPort) { return signalingPort + 1; }

// The port of a passive TCP host candidate on 127.0.0.1 ("candidate:3 1 TCP 1010827519 127.0.0.1
// 36875 typ host tcptype passive"); nothing for any other candidate.
std::optional<int> loopbackPassiveTcpPort(std::string_view candidate);

// The candidate text with its port replaced, everything else kept as it was.
std::string withCandidatePort(std::string_view candidate, int port);

// The first ICE user fragment ("a=ice-ufrag:") of an SDP text.
std::optional<std::string> iceUfrag(std::string_view sdp);

// What the bytes that opened an ICE-TCP connection say. Each message on it carries a 16-bit length
// in front (RFC 4571); the first is the phone's connectivity check, a STUN Binding request whose
// USERNAME is "<receiver's user fragment>:<phone's user fragment>".
struct FirstCheck {
  enum class Status { incomplete, invalid, complete };
  Status status = Status::incomplete;
  std::string receiverUfrag;  // when complete
  std::size_t size = 0;       // bytes the framed message takes, when complete
};

// A first frame longer than this is not a connectivity check.
constexpr std::size_t kMaxFirstCheckBytes = 1024;

FirstCheck readFirstCheck(std::string_view bytes);

}  // namespace lumacast
