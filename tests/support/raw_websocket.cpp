/*
 * Speaks the client side of the WebSocket protocol by hand over a TCP socket. A successful open()
 * must come first; it leaves in buffer_ whatever followed the response headers. next() adds
 * incoming bytes to that buffer and parseOne() cuts whole frames off its front. Pings are handed
 * out as ordinary frames and get no reply.
 */
#include "raw_websocket.h"

#include <QHostAddress>

#include "event_loop.h"

namespace testsupport {

bool RawWebSocket::open(int port, const QString& localAddress) {
  if (!socket_.bind(QHostAddress(localAddress))) return false;
  socket_.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  if (!socket_.waitForConnected(5000)) return false;
  socket_.write(
      "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  // waitUntil also runs the event loop, so a server living on this thread can answer.
  bool ok = waitUntil([this] {
    socket_.waitForReadyRead(10);
    buffer_ += socket_.readAll();
    return buffer_.contains("\r\n\r\n") || socket_.state() != QAbstractSocket::ConnectedState;
  });
  // The wait also ends when the connection drops, so the end of the headers is checked again.
  const qsizetype end = buffer_.indexOf("\r\n\r\n");
  if (!ok || end < 0 || !buffer_.startsWith("HTTP/1.1 101")) return false;
  buffer_.remove(0, end + 4);
  return true;
}

// Sends one unfragmented text frame, masked as the protocol demands of clients. The length has at
// most 16 bits, so text must stay below 65536 bytes; 300 bytes are announced as 0xFE 0x01 0x2C.
void RawWebSocket::sendText(const QByteArray& text) {
  QByteArray frame;
  frame.append(char(0x81));
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  if (text.size() < 126) {
    frame.append(char(0x80 | text.size()));
  } else {
    frame.append(char(0x80 | 126));
    frame.append(char((text.size() >> 8) & 0xff));
    frame.append(char(text.size() & 0xff));
  }
  frame.append(mask, 4);
  for (qsizetype i = 0; i < text.size(); ++i) frame.append(char(text[i] ^ mask[i % 4]));
  socket_.write(frame);
  socket_.flush();
}

// Leaves the buffer untouched until a whole frame is there, so the call can be repeated after more
// bytes arrive.
std::optional<RawWebSocket::Frame> RawWebSocket::parseOne() {
  if (buffer_.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(buffer_[0]);
  const auto b1 = static_cast<unsigned char>(buffer_[1]);
  qsizetype length = b1 & 0x7f;
  qsizetype offset = 2;
  if (length == 126) {
    if (buffer_.size() < 4) return std::nullopt;
    length = (static_cast<unsigned char>(buffer_[2]) << 8) | static_cast<unsigned char>(buffer_[3]);
    offset = 4;
  } else if (length == 127) {
    return std::nullopt;  // never sent to us in these tests
  }
  if (buffer_.size() < offset + length) return std::nullopt;
  Frame frame{b0 & 0x0f, buffer_.mid(offset, length)};
  buffer_.remove(0, offset + length);
  return frame;
}

std::optional<RawWebSocket::Frame> RawWebSocket::next(int timeoutMs) {
  std::optional<Frame> frame;
  waitUntil(
      [&] {
        // One read may bring several frames, so the buffer is tried before waiting on the socket.
        frame = parseOne();
        if (frame) return true;
        socket_.waitForReadyRead(10);
        buffer_ += socket_.readAll();
        frame = parseOne();
        return frame.has_value() || socket_.state() == QAbstractSocket::UnconnectedState;
      },
      std::chrono::milliseconds(timeoutMs));
  return frame;
}

// Accepts a text frame whatever it says. Each skipped frame starts the time limit afresh, and a
// close frame is consumed and ends the search.
std::optional<QByteArray> RawWebSocket::nextText(int timeoutMs) {
  while (auto frame = next(timeoutMs)) {
    if (frame->opcode == 1) return frame->payload;
    if (frame->opcode == 8) return std::nullopt;
  }
  return std::nullopt;
}

// The code is big-endian: bytes 0x03 0xE8 give 1000.
int closeCode(const RawWebSocket::Frame& frame) {
  if (frame.opcode != 8 || frame.payload.size() < 2) return -1;
  return (static_cast<unsigned char>(frame.payload[0]) << 8) | static_cast<unsigned char>(frame.payload[1]);
}

}  // namespace testsupport
