// The camera service's messages: one SOCK_SEQPACKET datagram each, little-endian fields, a
// header of type and request id; a shared-memory descriptor may ride along (SCM_RIGHTS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tavio/camera/properties.h"

namespace tavio::camera::wire {

inline constexpr size_t kMaxMessage = 64 * 1024;

enum class Type : uint32_t {
  hello = 1,
  listStreams = 2,
  getProperties = 3,
  setProperties = 4,
  startStream = 5,
  stopStream = 6,
  enqueue = 7,  // no reply
  reply = 0x100,
  dequeued = 0x200,  // a frame left the client's queue
  released = 0x201,  // the extension no longer reads a buffer
  propertiesChanged = 0x202,
  scheduledOutput = 0x203,
};

class Writer {
 public:
  Writer(Type type, uint32_t requestID) {
    u32(uint32_t(type));
    u32(requestID);
  }
  void u32(uint32_t v);
  void u64(uint64_t v);
  void i32(int32_t v) { u32(uint32_t(v)); }
  void i64(int64_t v) { u64(uint64_t(v)); }
  void str(std::string_view s);
  void properties(const Properties& values);
  void keys(const PropertyKeys& keys);
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads fields in order; any read past the end marks the reader bad and yields zeros.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  uint32_t u32();
  uint64_t u64();
  int32_t i32() { return int32_t(u32()); }
  int64_t i64() { return int64_t(u64()); }
  std::string str();
  Properties properties();
  PropertyKeys keys();
  bool ok() const { return ok_; }

 private:
  bool take(void* out, size_t n);
  std::string_view rest_;
  bool ok_ = true;
};

// Non-blocking send of one message, with a descriptor when fd >= 0. False when it could not go.
bool send(int socket, const std::string& message, int fd = -1);

enum class Received { message, wouldBlock, closed };
// One message; *fd is a received descriptor (close-on-exec) or -1. Extra descriptors are closed.
Received receive(int socket, std::string* message, int* fd, bool wait);

}  // namespace tavio::camera::wire
