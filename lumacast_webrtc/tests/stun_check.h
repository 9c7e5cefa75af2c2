// Bytes a phone opens an ICE-TCP connection with, built by hand for tests: framed STUN messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace stuncheck {

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

inline std::string big16(std::size_t value) {
  return bytes({static_cast<int>(value >> 8) & 0xff, static_cast<int>(value) & 0xff});
}

// A STUN attribute, padded to four bytes.
inline std::string attribute(int type, const std::string& value) {
  std::string out = big16(static_cast<std::size_t>(type)) + big16(value.size()) + value;
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

// A framed STUN message: 16-bit frame length, then the header and the attributes.
inline std::string framed(const std::string& attributes, int type = 0x0001, std::uint32_t cookie = 0x2112A442) {
  const std::string header = big16(static_cast<std::size_t>(type)) + big16(attributes.size()) +
                             bytes({static_cast<int>(cookie >> 24), static_cast<int>(cookie >> 16) & 0xff,
                                    static_cast<int>(cookie >> 8) & 0xff, static_cast<int>(cookie) & 0xff}) +
                             std::string(12, '\x5a');
  return big16(header.size() + attributes.size()) + header + attributes;
}

// A Binding request as a phone sends it first: PRIORITY, USERNAME, then an integrity-sized blob.
inline std::string check(const std::string& username) {
  return framed(attribute(0x0024, bytes({0x6e, 0, 0x1e, 0xff})) + attribute(0x0006, username) +
                attribute(0x0008, std::string(20, '\x11')));
}

}  // namespace stuncheck
