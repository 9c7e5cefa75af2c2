// What the first bytes of an accepted connection say it is: a TLS ClientHello (handed to TLS) or
// anything else (served as plain HTTP). Plain function; any thread.
#pragma once

#include <QByteArray>

namespace lumacast {

enum class FirstBytes {
  needMore,     // too few bytes to tell
  plain,        // not TLS
  tls,          // a TLS handshake record
  tlsTooLarge,  // a ClientHello that announces more than the allowed size
};

// The first bytes of a connection (at least 1). A TLS handshake record starts 0x16 0x03; its
// first message, when it is a ClientHello, announces its length in bytes 6 to 8.
FirstBytes classifyFirstBytes(const QByteArray& peeked, qsizetype maxHelloBytes);

}  // namespace lumacast
