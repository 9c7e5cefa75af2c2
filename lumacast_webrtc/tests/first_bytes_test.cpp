#include "first_bytes.h"

#include <gtest/gtest.h>

namespace {

using lumacast::FirstBytes;

// A TLS record header and handshake header announcing a ClientHello of `length` bytes.
QByteArray helloHeader(int length) {
  QByteArray out("\x16\x03\x01\x02\x00\x01", 6);
  out += static_cast<char>((length >> 16) & 0xFF);
  out += static_cast<char>((length >> 8) & 0xFF);
  out += static_cast<char>(length & 0xFF);
  return out;
}

TEST(FirstBytesTest, TlsHelloPlainTextOrWaitForMore) {
  constexpr qsizetype limit = 16 * 1024;
  struct Case {
    QByteArray bytes;
    FirstBytes expected;
  } cases[] = {
      {"G", FirstBytes::plain},
      {"GET /info HTTP/1.1\r\n", FirstBytes::plain},
      {QByteArray("\x16", 1), FirstBytes::needMore},
      {QByteArray("\x16\x03\x01", 3), FirstBytes::needMore},
      {QByteArray("\x16\x04", 2), FirstBytes::plain},  // not a TLS version
      {helloHeader(512), FirstBytes::tls},
      {helloHeader(limit), FirstBytes::tls},
      {helloHeader(limit + 1), FirstBytes::tlsTooLarge},
      {helloHeader(2 * 1024 * 1024), FirstBytes::tlsTooLarge},
      // Another handshake message first is TLS's own business (it refuses it).
      {QByteArray("\x16\x03\x03\x00\x10\x02\xff\xff\xff", 9), FirstBytes::tls},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumacast::classifyFirstBytes(c.bytes, limit), c.expected) << c.bytes.toHex().toStdString();
  }
}

}  // namespace
