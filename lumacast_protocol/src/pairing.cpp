#include "lumacast_protocol/pairing.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace lumacast {

namespace {

std::uint32_t secureRandom32() {
  std::uint32_t value = 0;
  auto* out = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues until the whole integer is filled.
  while (got < sizeof value) {
    ssize_t n = getrandom(out + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

void appendParam(std::string& out, const char* key, const std::string& value) {
  out += key;
  // An empty value leaves the bare key, without an equals sign.
  if (!value.empty()) {
    out += '=';
    out += encodeQueryComponent(value);
  }
}

}  // namespace

// Requires a non-zero bound. For 10 the limit is 4294967290, and the six draws from there up are
// repeated.
unsigned secureRandomBelow(unsigned bound) {
  // Rejection sampling keeps every index equally likely.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  for (;;) {
    std::uint32_t r = secureRandom32();
    if (r < limit) return r % bound;
  }
}

std::string generatePin() {
  std::string pin(6, '0');
  for (char& c : pin) c = static_cast<char>('0' + secureRandomBelow(10));
  return pin;
}

std::string encodeQueryComponent(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so a two-byte UTF-8 character gives two escapes; the unsigned type keeps both
  // hex indexes within 0 to 15.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string PairingInfo::toString() const {
  std::string out = "tavio://" + host + ":" + std::to_string(port) + "?";
  appendParam(out, "pin", pin);
  out += '&';
  appendParam(out, "name", name);
  out += '&';
  appendParam(out, "id", id);
  if (!alt.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < alt.size(); ++i) {
      if (i) joined += ',';
      joined += alt[i];
    }
    out += '&';
    // The separating commas are encoded too, so "a,b" is written as a%2Cb.
    appendParam(out, "alt", joined);
  }
  return out;
}

}  // namespace lumacast
