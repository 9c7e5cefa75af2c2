/*
 * Finds camera devices by greeting every socket in the devices directory, and carries the traffic
 * of one connection. Requests are numbered and wait for the reply with the same number, while
 * frames go out without one. Whatever the extension pushes in between passes through
 * notification(), whether request() or drainNotifications() read it, and that keeps the queue
 * count and the buffers' inUse flags current. None of this state is locked. To send frames, a
 * caller starts the stream, takes a buffer, fills it, enqueues it and lets go of its reference.
 */
#include "tavio/camera/device_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tavio/camera/runtime_dir.h"
#include "wire.h"

namespace tavio::camera {

namespace {

// Queue capacity plus frames being written, sent on and read by the extension.
constexpr size_t kMaxPoolBuffers = 6;

// Returns a connected descriptor that the caller must close, or -1 with the message set.
int connectTo(const std::string& path, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too: with Linux's 108-byte sun_path the longest path is 107
  // characters.
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "socket path too long: " + path;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // SEQPACKET keeps message boundaries, so one receive yields one whole message and no length
  // framing is needed.
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    *error = "cannot connect to " + path + ": " + std::strerror(errno);
    // Closed only after the message is built, since close() may overwrite errno.
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Also cleans up a buffer that takeBuffer gave up on halfway, hence the two checks. Closing our
// descriptor leaves the extension's own descriptor or mapping of the memory valid.
ClientBuffer::~ClientBuffer() {
  if (data) ::munmap(data, size);
  if (fd >= 0) ::close(fd);
}

// A missing directory simply gives an empty list. Each socket costs a connection and a hello, so
// one that accepts but stays silent holds the caller up for the full request timeout.
std::vector<DeviceEntry> listDevices() {
  std::vector<DeviceEntry> devices;
  std::string base, error;
  if (!runtimeDirectory(&base, &error)) return devices;
  std::string dir = base + "/tavio-camera";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return devices;
  std::vector<std::string> sockets;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    // The size check leaves out a file called just ".sock".
    if (name.size() > 5 && name.substr(name.size() - 5) == ".sock") sockets.emplace_back(dir + "/" + e->d_name);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting keeps the result stable between calls.
  std::sort(sockets.begin(), sockets.end());
  for (const auto& path : sockets) {
    DeviceEntry entry{{}, {}, path};
    auto connection = DeviceConnection::open(entry, &error);
    // A socket file left behind by a dead process fails to connect and is skipped.
    if (!connection) continue;
    devices.push_back(connection->entry());
  }
  return devices;
}

std::optional<DeviceEntry> findDevice(std::string_view deviceID, std::string_view localizedName) {
  const auto devices = listDevices();  // asks every served device once
  for (const auto& d : devices)
    if (d.deviceID == deviceID) return d;
  // A separate pass, so that an ID match late in the list still wins over a name match early in
  // it.
  for (const auto& d : devices)
    if (d.localizedName == localizedName) return d;
  return std::nullopt;
}

DeviceConnection::DeviceConnection(DeviceEntry entry, int fd) : entry_(std::move(entry)), fd_(fd) {}

DeviceConnection::~DeviceConnection() { close(); }

// The entry needs only its socket path: ID and name are overwritten with what the hello reply
// says. On failure the unique_ptr closes the socket.
std::unique_ptr<DeviceConnection> DeviceConnection::open(const DeviceEntry& entry, std::string* error) {
  int fd = connectTo(entry.socketPath, error);
  if (fd < 0) return nullptr;
  std::unique_ptr<DeviceConnection> connection(new DeviceConnection(entry, fd));
  std::string reply;
  if (!connection->request(wire::Writer(wire::Type::hello, connection->nextRequest_++).take(), &reply, error))
    return nullptr;
  wire::Reader r(reply);
  connection->entry_.deviceID = r.str();
  connection->entry_.localizedName = r.str();
  if (!r.ok()) {
    *error = "malformed reply from " + entry.socketPath;
    return nullptr;
  }
  return connection;
}

// Resetting fd_ makes a second call harmless and is what connected() reports.
void DeviceConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// One deadline covers both sending and waiting. A timeout leaves the connection open, so the
// answer may still arrive later and must be told apart by its ID.
bool DeviceConnection::request(std::string message, std::string* reply, std::string* error) {
  // The ID is read back from the message itself, where it follows the 4-byte type.
  wire::Reader header(message);
  header.u32();
  uint32_t id = header.u32();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(requestTimeoutMs_);
  // A full socket (the extension behind or stopped) is waited out until the deadline.
  for (;;) {
    if (fd_ >= 0 && wire::send(fd_, message)) break;
    const bool full = fd_ >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (!full) {
      *error = "the camera extension is not reachable";
      close();
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLOUT, 0};
    // Less than a millisecond left rounds down to 0 and counts as expired. An interrupted poll
    // returns -1 and just goes round again.
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) == 0) {
      *error = kNoAnswer;
      return false;
    }
    if (p.revents & (POLLHUP | POLLERR)) {
      *error = "the camera extension closed the connection";
      close();
      return false;
    }
  }
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) == 0) {
      *error = kNoAnswer;
      return false;
    }
    std::string incoming;
    int fd = -1;
    auto got = wire::receive(fd_, &incoming, &fd, false);
    // No reply or push uses a descriptor here, so one that arrives is closed rather than leaked.
    if (fd >= 0) ::close(fd);
    if (got == wire::Received::wouldBlock) continue;
    if (got == wire::Received::closed) {
      *error = "the camera extension closed the connection";
      close();
      return false;
    }
    wire::Reader r(incoming);
    auto type = wire::Type(r.u32());
    uint32_t requestID = r.u32();
    // Pushes can arrive ahead of the reply; handling them here means the property listener may run
    // inside any request.
    if (type != wire::Type::reply) {
      notification(incoming);
      continue;
    }
    // A late answer to an earlier request that timed out.
    if (requestID != id) continue;
    // The status is followed by a length-prefixed error text. With an empty text the payload
    // starts at byte 16, after four 4-byte fields.
    bool ok = r.u32() == 1;
    std::string message = r.str();
    if (!r.ok()) {
      *error = "malformed reply";
      return false;
    }
    if (!ok) {
      *error = message;
      return false;
    }
    // Hand back what follows the header, status and error text.
    *reply = incoming.substr(4 + 4 + 4 + 4 + message.size());
    return true;
  }
}

// Reads until nothing is waiting; a closed peer resets fd_, so callers must check it again
// afterwards.
void DeviceConnection::drainNotifications() {
  while (fd_ >= 0) {
    std::string incoming;
    int fd = -1;
    auto got = wire::receive(fd_, &incoming, &fd, false);
    if (fd >= 0) ::close(fd);
    if (got == wire::Received::wouldBlock) return;
    if (got == wire::Received::closed) return close();
    notification(incoming);
  }
}

void DeviceConnection::notification(const std::string& message) {
  wire::Reader r(message);
  auto type = wire::Type(r.u32());
  r.u32();
  switch (type) {
    case wire::Type::dequeued:
      // Clamped because stopStream sets the count to 0, and a dequeued notice read after that
      // would take it to -1.
      queued_ = std::max(0, queued_ - 1);
      break;
    case wire::Type::released: {
      uint32_t id = r.u32();
      // An ID that is not in the pool matches nothing and is ignored.
      for (const auto& b : pool_)
        if (b->id == id) b->inUse = false;
      break;
    }
    case wire::Type::scheduledOutput:
      r.str();
      lastOutputSequence_ = r.u64();
      break;
    case wire::Type::propertiesChanged: {
      std::string object = r.str();
      Properties values = r.properties();
      // A malformed push is dropped whole, so the listener never sees half-read values.
      if (r.ok() && propertyListener_) propertyListener_(object, values);
      break;
    }
    default:
      break;
  }
}

// *out is replaced only when the whole reply was read, so a failure leaves the caller's list as it
// was.
bool DeviceConnection::streams(std::vector<StreamInfo>* out, std::string* error) {
  std::string reply;
  if (!request(wire::Writer(wire::Type::listStreams, nextRequest_++).take(), &reply, error)) return false;
  wire::Reader r(reply);
  uint32_t count = r.u32();
  std::vector<StreamInfo> streams;
  // The count comes from the peer: the loop stops at the first failed read and after 64 streams at
  // the latest.
  for (uint32_t i = 0; r.ok() && i < count && i < 64; ++i) {
    StreamInfo s;
    s.streamID = r.str();
    s.localizedName = r.str();
    s.direction = StreamDirection(r.u32());
    uint32_t formats = r.u32();
    for (uint32_t f = 0; r.ok() && f < formats && f < 64; ++f) {
      Size size;
      size.width = r.i32();
      size.height = r.i32();
      s.formats.push_back(size);
    }
    streams.push_back(std::move(s));
  }
  if (!r.ok()) {
    *error = "malformed reply";
    return false;
  }
  *out = std::move(streams);
  return true;
}

bool DeviceConnection::properties(std::string_view objectID, const PropertyKeys& keys, Properties* out,
                                  std::string* error) {
  wire::Writer w(wire::Type::getProperties, nextRequest_++);
  w.str(objectID);
  w.keys(keys);
  std::string reply;
  if (!request(w.take(), &reply, error)) return false;
  wire::Reader r(reply);
  Properties values = r.properties();
  if (!r.ok()) {
    *error = "malformed reply";
    return false;
  }
  *out = std::move(values);
  return true;
}

bool DeviceConnection::setProperties(std::string_view objectID, const Properties& values, std::string* error) {
  wire::Writer w(wire::Type::setProperties, nextRequest_++);
  w.str(objectID);
  w.properties(values);
  std::string reply;
  return request(w.take(), &reply, error);
}

// A refusal by the extension comes back as false with its text in *error.
bool DeviceConnection::startStream(std::string_view streamID, std::string* error) {
  wire::Writer w(wire::Type::startStream, nextRequest_++);
  w.str(streamID);
  std::string reply;
  return request(w.take(), &reply, error);
}

bool DeviceConnection::stopStream(std::string_view streamID, std::string* error) {
  wire::Writer w(wire::Type::stopStream, nextRequest_++);
  w.str(streamID);
  std::string reply;
  if (!request(w.take(), &reply, error)) return false;
  queued_ = 0;  // the extension dropped whatever was still queued
  return true;
}

// Draining first lets buffers released since the last call be reused at once.
std::shared_ptr<ClientBuffer> DeviceConnection::takeBuffer(int32_t width, int32_t height) {
  drainNotifications();
  // A use count of 1 means that only the pool holds the buffer; a caller that keeps its reference
  // keeps the buffer out of circulation.
  auto free = [](const std::shared_ptr<ClientBuffer>& b) { return !b->inUse && b.use_count() == 1; };
  // After a size change the free buffers of the old size make room. Busy ones still count: with
  // two held by the extension, four of the six places are left.
  std::erase_if(pool_, [&](const auto& b) { return free(b) && (b->width != width || b->height != height); });
  for (const auto& b : pool_) {
    if (free(b) && b->width == width && b->height == height) return b;
  }
  if (pool_.size() >= kMaxPoolBuffers || width <= 0 || height <= 0) return nullptr;
  auto buffer = std::make_shared<ClientBuffer>();
  buffer->id = nextBuffer_++;
  buffer->width = width;
  buffer->height = height;
  // For 1920x1080 the stride is 7680 bytes and the buffer 8294400.
  buffer->stride = width * 4;
  buffer->size = size_t(buffer->stride) * size_t(height);
  // The size is set before the seals fix it. A fixed size means that the extension's mapping
  // cannot lose pages under it; writing stays allowed so that the buffer can be refilled.
  buffer->fd = ::memfd_create("tavio-camera-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (buffer->fd < 0 || ::ftruncate(buffer->fd, off_t(buffer->size)) != 0 ||
      ::fcntl(buffer->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
    return nullptr;
  void* data = ::mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, buffer->fd, 0);
  if (data == MAP_FAILED) return nullptr;
  buffer->data = static_cast<uint8_t*>(data);
  // Only a complete buffer joins the pool; the early returns above free theirs through the
  // destructor.
  pool_.push_back(buffer);
  return buffer;
}

bool DeviceConnection::enqueue(std::string_view streamID, const std::shared_ptr<ClientBuffer>& buffer,
                               uint64_t hostTimeNs) {
  drainNotifications();
  if (fd_ < 0 || !buffer || queued_ >= kSinkBufferQueueSize) return false;
  // ID 0 marks a message without a reply; request IDs start at 1.
  wire::Writer w(wire::Type::enqueue, 0);
  w.str(streamID);
  w.u32(buffer->id);
  w.i32(buffer->width);
  w.i32(buffer->height);
  w.i32(buffer->stride);
  w.u32(kPixelFormatBGRA);
  w.u64(hostTimeNs);
  // The descriptor travels once per buffer, and later frames name it by ID alone. fdSent changes
  // only after a successful send, so a dropped first frame is followed by another try with the
  // descriptor.
  if (!wire::send(fd_, w.take(), buffer->fdSent ? -1 : buffer->fd)) {
    // A full socket only drops this frame; a peer that went away ends the connection.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) close();
    return false;
  }
  buffer->fdSent = true;
  buffer->inUse = true;
  ++queued_;
  return true;
}

// Counted on this side, as frames sent minus dequeued notices, without asking the extension.
int DeviceConnection::queueCount() {
  drainNotifications();
  return queued_;
}

// An empty function turns the listener off.
void DeviceConnection::setPropertyListener(
    std::function<void(const std::string& objectID, const Properties&)> listener) {
  propertyListener_ = std::move(listener);
}

}  // namespace tavio::camera
