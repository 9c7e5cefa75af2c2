/*
 * Encodes and decodes the service's messages and moves them over seqpacket sockets. Writer appends
 * fields to a byte string and Reader takes them off in the same order, so a change to one side's
 * layout needs the same change on the other. A Reader that fails stays failed, which lets callers
 * read a whole message and test ok() once. send and receive carry one message each and pass on at
 * most one descriptor.
 */
#include "wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavio::camera::wire {

namespace {
// Written before each property value; both ends have to agree on the numbers.
enum class Kind : uint32_t { integer = 0, text = 1, duration = 2 };
constexpr size_t kMaxEntries = 256;
}  // namespace

void Writer::u32(uint32_t v) {
  // Low byte first whatever the host's byte order: 0x100 goes out as 00 01 00 00.
  for (int i = 0; i < 4; ++i) bytes_.push_back(char(v >> (8 * i)));
}

void Writer::u64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(char(v >> (8 * i)));
}

void Writer::str(std::string_view s) {
  u32(uint32_t(s.size()));
  bytes_.append(s);
}

void Writer::properties(const Properties& values) {
  u32(uint32_t(values.size()));
  for (const auto& [key, value] : values) {
    str(key);
    if (auto i = std::get_if<int64_t>(&value)) {
      u32(uint32_t(Kind::integer));
      i64(*i);
    } else if (auto s = std::get_if<std::string>(&value)) {
      u32(uint32_t(Kind::text));
      str(*s);
    } else {
      const auto& d = std::get<Duration>(value);
      u32(uint32_t(Kind::duration));
      i64(d.value);
      i32(d.timescale);
    }
  }
}

void Writer::keys(const PropertyKeys& keys) {
  u32(uint32_t(keys.size()));
  for (const auto& k : keys) str(k);
}

bool Reader::take(void* out, size_t n) {
  if (!ok_ || rest_.size() < n) {
    // Never set back to true, so a shorter field cannot succeed later on leftover bytes.
    ok_ = false;
    std::memset(out, 0, n);
    return false;
  }
  std::memcpy(out, rest_.data(), n);
  rest_.remove_prefix(n);
  return true;
}

uint32_t Reader::u32() {
  unsigned char b[4];
  take(b, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t Reader::u64() {
  // Two statements fix the order: inside one expression the compiler could call either u32 first.
  uint64_t lo = u32();
  uint64_t hi = u32();
  return lo | hi << 32;
}

std::string Reader::str() {
  uint32_t n = u32();
  // The length is compared with what is left before anything is allocated, so a huge prefix costs
  // nothing.
  if (!ok_ || rest_.size() < n) {
    ok_ = false;
    return {};
  }
  std::string s(rest_.substr(0, n));
  rest_.remove_prefix(n);
  return s;
}

// A repeated key keeps its last value. On failure the entries read so far are returned, so ok()
// has to be tested before the result is used.
Properties Reader::properties() {
  Properties values;
  uint32_t n = u32();
  if (n > kMaxEntries) ok_ = false;
  for (uint32_t i = 0; ok_ && i < n; ++i) {
    std::string key = str();
    switch (Kind(u32())) {
      case Kind::integer:
        values[key] = i64();
        break;
      case Kind::text:
        values[key] = str();
        break;
      case Kind::duration: {
        Duration d;
        d.value = i64();
        d.timescale = i32();
        values[key] = d;
        break;
      }
      default:
        ok_ = false;
    }
  }
  return values;
}

PropertyKeys Reader::keys() {
  PropertyKeys keys;
  uint32_t n = u32();
  if (n > kMaxEntries) ok_ = false;
  for (uint32_t i = 0; ok_ && i < n; ++i) keys.push_back(str());
  return keys;
}

bool send(int socket, const std::string& message, int fd) {
  iovec iov{const_cast<char*>(message.data()), message.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  // The kernel gives the receiver its own copy of the descriptor; the caller still owns and closes
  // fd.
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  ssize_t n;
  do {
    // A full socket buffer fails at once instead of blocking the caller, and a departed peer gives
    // an error instead of SIGPIPE.
    n = ::sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == ssize_t(message.size());
}

Received receive(int socket, std::string* message, int* fd, bool wait) {
  *fd = -1;
  message->resize(kMaxMessage);
  iovec iov{message->data(), message->size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Room for four, though one is kept: surplus descriptors that fit arrive here and can be closed.
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n;
  do {
    n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Received::wouldBlock;
  // A failed receive (ECONNRESET when the peer left with messages unread, say) fills in no control
  // data: whatever the buffer holds is not a descriptor of ours.
  if (n < 0) return Received::closed;

  // Only what the kernel says it delivered, and never past the buffer.
  std::vector<int> delivered;
  const char* end = control + std::min<size_t>(msg.msg_controllen, sizeof(control));
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0)) continue;
    const auto* data = reinterpret_cast<const char*>(CMSG_DATA(c));
    const size_t room = data < end ? size_t(end - data) : 0;
    // The payload length divided by the descriptor size: 8 bytes of payload are two descriptors.
    const size_t count = std::min<size_t>(c->cmsg_len - CMSG_LEN(0), room) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int received;
      std::memcpy(&received, data + i * sizeof(int), sizeof(int));
      delivered.push_back(received);
    }
  }
  // One descriptor rides with a message; more are closed. A message whose descriptors did not all
  // fit (MSG_CTRUNC) or that ends the connection keeps none.
  const bool keepOne = n > 0 && !(msg.msg_flags & MSG_CTRUNC);
  for (size_t i = 0; i < delivered.size(); ++i) {
    if (i == 0 && keepOne)
      *fd = delivered[i];
    else
      ::close(delivered[i]);
  }
  // Zero bytes mean that the peer closed. An empty message looks the same and ends the connection
  // too.
  if (n == 0) return Received::closed;
  message->resize(size_t(n));
  // Oversized, or missing the descriptor it was sent with: read as malformed.
  if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) message->clear();
  return Received::message;
}

}  // namespace tavio::camera::wire
