/*
 * Parses the text and bytes needed to match an ICE-TCP connection with the agent it is meant for.
 * For signalling, it finds the port in a loopback passive candidate, swaps that port for another,
 * and takes the user fragment from an SDP. For a new connection, it reads the first framed STUN
 * request and returns the fragment before the colon in its username, which can be looked up
 * against the one from the SDP. Nothing is kept between calls, so readFirstCheck needs the whole
 * buffer from its first byte each time.
 */
#include "lumacast_webrtc/ice_tcp.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

namespace lumacast {

namespace {

// The candidate's fields split at single spaces, as views into the text.
std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The <= keeps an empty last field: "a " gives "a" and "", and empty text gives one empty field.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Index of the port among the fields: foundation, component, transport, priority, address, port.
constexpr std::size_t kPortField = 5;

unsigned bigEndian16(std::string_view bytes, std::size_t at) {
  return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

constexpr unsigned kBindingRequest = 0x0001;
constexpr std::uint32_t kMagicCookie = 0x2112A442;
constexpr unsigned kUsername = 0x0006;
constexpr std::size_t kStunHeader = 20;

}  // namespace

std::optional<int> loopbackPassiveTcpPort(std::string_view candidate) {
  const auto f = fields(candidate);
  if (f.size() < 8 || !equalsIgnoringCase(f[2], "tcp") || f[4] != "127.0.0.1" || f[6] != "typ" || f[7] != "host") {
    return std::nullopt;
  }
  bool passive = false;
  // Name and value pairs follow the eight fixed fields; a name without a value is ignored.
  for (std::size_t i = 8; i + 1 < f.size(); i += 2) {
    if (f[i] == "tcptype") passive = f[i + 1] == "passive";
  }
  int port = 0;
  // from_chars stops at the first non-digit, so "90x" is refused only by the comparison with the
  // field's end.
  const auto [end, error] = std::from_chars(f[kPortField].data(), f[kPortField].data() + f[kPortField].size(), port);
  if (!passive || error != std::errc{} || end != f[kPortField].data() + f[kPortField].size() || port <= 0 ||
      port > 65535) {
    return std::nullopt;
  }
  return port;
}

std::string withCandidatePort(std::string_view candidate, int port) {
  const auto f = fields(candidate);
  if (f.size() <= kPortField) return std::string(candidate);
  // The fields are views into candidate, so the pointer difference is the port's offset.
  const std::size_t at = static_cast<std::size_t>(f[kPortField].data() - candidate.data());
  return std::string(candidate.substr(0, at)) + std::to_string(port) +
         std::string(candidate.substr(at + f[kPortField].size()));
}

std::optional<std::string> iceUfrag(std::string_view sdp) {
  constexpr std::string_view key = "a=ice-ufrag:";
  std::size_t at = 0;
  while ((at = sdp.find(key, at)) != std::string_view::npos) {
    if (at == 0 || sdp[at - 1] == '\n') {
      const std::size_t start = at + key.size();
      const std::size_t end = std::min(sdp.find_first_of("\r\n", start), sdp.size());
      if (end > start) return std::string(sdp.substr(start, end - start));
    }
    at += key.size();
  }
  return std::nullopt;
}

FirstCheck readFirstCheck(std::string_view bytes) {
  using Status = FirstCheck::Status;
  const FirstCheck invalid{Status::invalid, {}, 0};
  if (bytes.size() < 2) return {};
  const std::size_t length = bigEndian16(bytes, 0);
  // Checked before waiting for the body, so a bad length fails after two bytes.
  if (length < kStunHeader || length > kMaxFirstCheckBytes) return invalid;
  if (bytes.size() < 2 + length) return {};
  const std::string_view stun = bytes.substr(2, length);
  const std::uint32_t cookie = (static_cast<std::uint32_t>(bigEndian16(stun, 4)) << 16) | bigEndian16(stun, 6);
  // STUN's own length leaves out the header: a frame of 100 must state 80.
  if (bigEndian16(stun, 0) != kBindingRequest || bigEndian16(stun, 2) != length - kStunHeader ||
      cookie != kMagicCookie) {
    return invalid;
  }
  for (std::size_t at = kStunHeader; at + 4 <= stun.size();) {
    const unsigned type = bigEndian16(stun, at);
    const std::size_t size = bigEndian16(stun, at + 2);
    if (at + 4 + size > stun.size()) break;
    if (type == kUsername) {
      const std::string_view username = stun.substr(at + 4, size);
      const std::size_t colon = username.find(':');
      if (colon == 0 || colon == std::string_view::npos) break;
      return {Status::complete, std::string(username.substr(0, colon)), 2 + length};
    }
    // Values are padded to four bytes: size 5 advances by 4 + 8 = 12.
    at += 4 + (size + 3) / 4 * 4;
  }
  return invalid;
}

}  // namespace lumacast
