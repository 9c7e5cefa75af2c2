/*
 * Tells TLS from plain traffic by peeked bytes, asking for more while the answer is open. Plain is
 * returned at the first byte that rules TLS out, without waiting for the full nine.
 */
#include "first_bytes.h"

namespace lumacast {

namespace {
constexpr char kHandshakeRecord = 0x16;
constexpr char kMajorVersion = 0x03;
constexpr char kClientHello = 0x01;
constexpr qsizetype kHelloHeader = 9;  // record header (5) + handshake type (1) + length (3)
}  // namespace

FirstBytes classifyFirstBytes(const QByteArray& peeked, qsizetype maxHelloBytes) {
  if (peeked.isEmpty()) return FirstBytes::needMore;
  if (peeked[0] != kHandshakeRecord) return FirstBytes::plain;
  if (peeked.size() < 2) return FirstBytes::needMore;
  if (peeked[1] != kMajorVersion) return FirstBytes::plain;
  if (peeked.size() < kHelloHeader) return FirstBytes::needMore;
  if (peeked[5] == kClientHello) {
    const auto byte = [&](int i) { return static_cast<qsizetype>(static_cast<unsigned char>(peeked[i])); };
    // Big-endian, 24 bits: 00 02 01 gives 512 + 1 = 513. The unsigned cast keeps bytes from 0x80
    // up from turning negative.
    const qsizetype helloLength = (byte(6) << 16) | (byte(7) << 8) | byte(8);
    if (helloLength > maxHelloBytes) return FirstBytes::tlsTooLarge;
  }
  return FirstBytes::tls;
}

}  // namespace lumacast
