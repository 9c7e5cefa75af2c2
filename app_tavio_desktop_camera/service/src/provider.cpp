/*
 * Serves camera devices to client processes over one Unix seqpacket socket per device. addDevice
 * binds and listens, startService launches the I/O thread, and run polls the wake descriptor, the
 * listeners and the clients, passing newcomers to accept, messages to handle and departures to
 * drop. Frames reach a stream's queue as pointers into client memory mapped read-only, and the
 * image's deleter tells the client when a buffer is free again. connections_ is shared with
 * broadcast under connectionsLock_, while listeners_ has no lock, so devices have to be added
 * before startService.
 */
#include "tavio/camera/provider.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "tavio/camera/runtime_dir.h"
#include "wire.h"

namespace tavio::camera {

namespace {

// Largest width or height of a frame. At four bytes per pixel it puts kMaxBufferBytes at 8192 *
// 8192 * 4 = 268,435,456 bytes, so a frame of the full size fits only with unpadded rows.
constexpr int32_t kMaxDimension = 8192;
// No frame needs more; a larger memory file would only pin the client's memory in our mappings.
constexpr off_t kMaxBufferBytes = off_t(kMaxDimension) * kMaxDimension * 4;
// Messages read from one client before the others get their turn.
constexpr int kMessagesPerTurn = 32;

// A client's shared-memory buffer mapped read-only; lives while any frame in it is in use.
struct Mapping {
  // mmap reports failure as MAP_FAILED, not null, so that value also marks a mapping that was
  // never made.
  void* address = MAP_FAILED;
  size_t size = 0;
  ~Mapping() {
    if (address != MAP_FAILED) ::munmap(address, size);
  }
};

// Only sealed memory is accepted: a client that could shrink the file under us would make our
// reads fault.
std::shared_ptr<Mapping> mapClientBuffer(int fd) {
  // F_GET_SEALS gives a negative result for descriptors that do not support sealing, so pipes and
  // sockets are turned away here too.
  int seals = ::fcntl(fd, F_GET_SEALS);
  struct stat st{};
  if (seals < 0 || !(seals & F_SEAL_SHRINK) || ::fstat(fd, &st) != 0 || st.st_size <= 0 ||
      st.st_size > kMaxBufferBytes)
    return nullptr;
  // A mapping outlives the descriptor it was made from, so the caller may close fd as soon as this
  // returns. If mmap fails, address is MAP_FAILED and the destructor leaves it alone.
  auto mapping = std::make_shared<Mapping>();
  mapping->size = size_t(st.st_size);
  mapping->address = ::mmap(nullptr, mapping->size, PROT_READ, MAP_SHARED, fd, 0);
  if (mapping->address == MAP_FAILED) return nullptr;
  return mapping;
}

// The result flag and the error text come first in every reply, the text being empty on success.
// The payload follows only on success, so a client has to read the flag before it expects more.
std::string replyMessage(uint32_t request, bool ok, const std::string& error,
                         const std::function<void(wire::Writer&)>& payload = {}) {
  wire::Writer w(wire::Type::reply, request);
  w.u32(ok ? 1 : 0);
  w.str(error);
  if (ok && payload) payload(w);
  return w.take();
}

// A frame left the client's queue on that stream.
std::string dequeuedMessage(const std::string& streamID) {
  // Request ID 0 marks a notice that answers no request.
  wire::Writer w(wire::Type::dequeued, 0);
  w.str(streamID);
  return w.take();
}

// The extension no longer reads that buffer.
std::string releasedMessage(uint32_t bufferID) {
  wire::Writer w(wire::Type::released, 0);
  w.u32(bufferID);
  return w.take();
}

}  // namespace

// One listening socket and the device behind it. The struct releases nothing itself: stopService
// closes fd and unlinks path.
struct ExtensionProvider::Listener {
  std::shared_ptr<ExtensionDevice> device;
  int fd = -1;
  std::string path;
  bool full = false;  // at the client limit; said once in the log
};

// One admitted client. run holds shared pointers to it during a round, while stream hooks and
// image deleters hold weak ones, so a frame that outlives its client does not keep the connection
// alive.
struct ExtensionProvider::Connection {
  int fd = -1;
  Client client;
  std::shared_ptr<ExtensionDevice> device;
  std::mutex sendLock;
  bool closed = false;
  // Touched only on the I/O thread:
  std::map<uint32_t, std::shared_ptr<Mapping>> buffers;
  std::set<std::string> started;

  // Tests closed under the lock that drop holds while it closes fd. Without that, a late notice
  // from another thread could go to a descriptor number the kernel had already given to something
  // else.
  bool send(const std::string& message) {
    std::lock_guard lock(sendLock);
    return !closed && wire::send(fd, message);
  }
  bool isClosed() {
    std::lock_guard lock(sendLock);
    return closed;
  }
};

ExtensionProvider::ExtensionProvider(ExtensionProviderSource& source) : source_(source) {}

ExtensionProvider::~ExtensionProvider() { stopService(); }

// Listens on a socket file named after the device ID. The device gets its pointer to this
// provider, and listeners_ its new entry, only after listen has succeeded; a failure fills *error
// and leaves both as they were.
bool ExtensionProvider::addDevice(std::shared_ptr<ExtensionDevice> device, std::string* error) {
  std::string dir;
  if (!devicesDirectory(&dir, error)) return false;
  std::string path = dir + "/" + device->deviceID() + ".sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the terminating zero as well: with Linux's 108 bytes, the longest path
  // accepted is 107 characters.
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "socket path too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Seqpacket keeps message boundaries, which the wire format relies on. Non-blocking is needed
  // because accept keeps taking connections until the call fails.
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  if (bound != 0 && errno == EADDRINUSE) {
    // A socket file is there: in use by a live process, or left behind by a dead one.
    int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // A successful connect proves that someone listens on this path. A leftover file gives an
    // error instead; it is then unlinked, as bind does not replace an existing file.
    bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    if (live) {
      ::close(fd);
      *error = "device " + device->deviceID() + " is served by another process (" + path + ")";
      return false;
    }
    ::unlink(path.c_str());
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  if (bound != 0) {
    *error = "cannot bind " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (::listen(fd, 16) != 0) {
    *error = "cannot listen on " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  {
    std::lock_guard lock(device->lock_);
    device->provider_ = this;
  }
  auto listener = std::make_unique<Listener>();
  listener->device = std::move(device);
  listener->fd = fd;
  listener->path = path;
  listeners_.push_back(std::move(listener));
  return true;
}

bool ExtensionProvider::startService(std::string* error) {
  // A second call while the thread is joinable changes nothing and reports success.
  if (thread_.joinable()) return true;
  // Has to exist before the thread does, since run polls it as the first entry of its list.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    *error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

// The thread is joined first, so nothing is accepted or handled while clients are dropped and
// listeners closed. A repeated call, such as the destructor's, finds both lists empty and wakeFd_
// at -1.
void ExtensionProvider::stopService() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof(one));
    thread_.join();
  }
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(connectionsLock_);
    // Works on a copy because drop takes connectionsLock_ itself and erases from connections_.
    connections = connections_;
  }
  for (const auto& c : connections) drop(c);
  for (const auto& l : listeners_) {
    ::close(l->fd);
    ::unlink(l->path.c_str());
    std::lock_guard lock(l->device->lock_);
    l->device->provider_ = nullptr;
  }
  listeners_.clear();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

// The poll list is rebuilt each round in a fixed order: wake descriptor, listeners, clients. With
// two listeners, client i is found at fds[3 + i].
void ExtensionProvider::run() {
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Connection>> polled;
  for (;;) {
    fds.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    for (const auto& l : listeners_) fds.push_back({l->fd, POLLIN, 0});
    {
      std::lock_guard lock(connectionsLock_);
      // This snapshot keeps the indices in step with fds and the connections alive, even when drop
      // erases some of them during the round.
      polled = connections_;
    }
    for (const auto& c : polled) fds.push_back({c->fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event here means stop. The counter is not read back, as stopService closes the
    // descriptor after the join.
    if (fds[0].revents) return;
    // Departures first, so that their places are free for newcomers.
    for (size_t i = 0; i < polled.size(); ++i) {
      // Tests all events, not just POLLIN: poll reports hangups and errors unasked, and receive
      // then turns them into a departure.
      if (!fds[1 + listeners_.size() + i].revents) continue;
      // What a turn leaves unread makes the next poll return at once: of 40 waiting messages, 32
      // are handled now and 8 in the next round.
      const auto& connection = polled[i];
      // A bounded turn each: one busy client does not keep the others waiting.
      for (int turn = 0; turn < kMessagesPerTurn && !connection->isClosed(); ++turn) {
        std::string message;
        int fd = -1;
        auto got = wire::receive(connection->fd, &message, &fd, false);
        if (got == wire::Received::wouldBlock) break;
        if (got == wire::Received::closed) {
          drop(connection);
          break;
        }
        // Takes ownership of fd. It may also drop the connection, which the loop condition has to
        // notice before another receive would use the closed descriptor.
        handle(connection, std::move(message), fd);
      }
    }
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (fds[1 + i].revents & POLLIN) accept(*listeners_[i]);
  }
}

// Takes in the pending connections until accept4 fails, which on this non-blocking socket it does
// once none is left. Runs only on the I/O thread, so nextClient_ needs no lock.
void ExtensionProvider::accept(Listener& listener) {
  for (;;) {
    int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    size_t clients = 0;
    {
      std::lock_guard lock(connectionsLock_);
      // The limit is per device, so only connections to this listener's device add to the count.
      for (const auto& c : connections_) clients += c->device == listener.device;
    }
    if (clients >= kMaxClientsPerDevice) {
      if (!listener.full)
        std::fprintf(stderr, "tavio-camera: %zu clients on %s: refusing more\n", clients,
                     listener.device->localizedName().c_str());
      listener.full = true;
      ::close(fd);
      continue;
    }
    // Someone got in, so the next refusal is logged again.
    listener.full = false;
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->device = listener.device;
    connection->client.id = nextClient_++;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
      connection->client.pid = credentials.pid;
    // The source can turn the client away. It is not in connections_ yet, so drop never runs for
    // it and disconnect is not called.
    if (!source_.connect(connection->client)) {
      ::close(fd);
      continue;
    }
    std::lock_guard lock(connectionsLock_);
    connections_.push_back(std::move(connection));
  }
}

// Whoever erases the connection from the list does the cleanup. A second call finds no entry and
// returns, so the descriptor is closed once and disconnect is called once.
void ExtensionProvider::drop(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(connectionsLock_);
    auto it = std::find(connections_.begin(), connections_.end(), connection);
    if (it == connections_.end()) return;
    connections_.erase(it);
  }
  {
    std::lock_guard lock(connection->sendLock);
    connection->closed = true;
    ::close(connection->fd);
  }
  // A client that goes away stops what it started, as a stop call would.
  for (const auto& stream : connection->device->streams()) {
    // The queue is closed on every stream, but stopStream is called only for those in started, so
    // a client that merely connected does not stop another's stream.
    stream->closeQueue(connection->client);
    if (connection->started.count(stream->streamID())) stream->source().stopStream();
  }
  connection->started.clear();
  // Frames still in use share ownership of their mapping, so their memory stays mapped until the
  // last one is let go.
  connection->buffers.clear();
  source_.disconnect(connection->client);
}

// Compares the device as well as the stream ID, since two devices may use the same stream IDs.
bool ExtensionProvider::heldByAnother(const Connection& connection, const std::string& streamID) {
  std::lock_guard lock(connectionsLock_);
  for (const auto& c : connections_)
    if (c.get() != &connection && c->device == connection.device && c->started.count(streamID)) return true;
  return false;
}

// Carries out one message and owns fd from here on: every path closes it, and only enqueue looks
// at it first. Requests are answered with a reply; enqueue answers with notices instead.
void ExtensionProvider::handle(const std::shared_ptr<Connection>& connection, std::string&& message, int fd) {
  wire::Reader r(message);
  auto type = wire::Type(r.u32());
  uint32_t request = r.u32();
  ExtensionDevice& device = *connection->device;
  // Runs payload before it returns, so callers may capture their locals by reference.
  auto answer = [&](bool ok, const std::string& error, const std::function<void(wire::Writer&)>& payload = {}) {
    connection->send(replyMessage(request, ok, error, payload));
  };
  // Without a complete header there is no request ID to answer to, so the message is ignored.
  if (!r.ok()) {
    if (fd >= 0) ::close(fd);
    return;
  }
  if (type != wire::Type::enqueue && fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  switch (type) {
    case wire::Type::hello:
      answer(true, {}, [&](wire::Writer& w) {
        w.str(device.deviceID());
        w.str(device.localizedName());
      });
      return;
    case wire::Type::listStreams: {
      auto streams = device.streams();
      answer(true, {}, [&](wire::Writer& w) {
        w.u32(uint32_t(streams.size()));
        for (const auto& s : streams) {
          w.str(s->streamID());
          w.str(s->localizedName());
          w.u32(uint32_t(s->direction()));
          auto formats = s->source().streamFormats();
          w.u32(uint32_t(formats.size()));
          for (const auto& f : formats) {
            w.i32(f.width);
            w.i32(f.height);
          }
        }
      });
      return;
    }
    case wire::Type::getProperties:
    case wire::Type::setProperties: {
      std::string object = r.str();
      bool get = type == wire::Type::getProperties;
      PropertyKeys keys;
      Properties values;
      if (get)
        keys = r.keys();
      else
        values = r.properties();
      // Tested before any source is called, so a list cut short is not applied in part.
      if (!r.ok()) return answer(false, "malformed request");
      Properties result;
      // An empty object ID means the provider itself; otherwise the device's ID is tried, then its
      // streams.
      if (object.empty()) {
        if (get)
          result = source_.providerProperties(keys);
        else
          source_.setProviderProperties(values);
      } else if (object == device.deviceID()) {
        if (get)
          result = device.source().deviceProperties(keys);
        else
          device.source().setDeviceProperties(values);
      } else if (auto stream = device.stream(object)) {
        if (get)
          result = stream->source().streamProperties(keys);
        else
          stream->source().setStreamProperties(values);
      } else {
        return answer(false, "no object " + object);
      }
      // A set leaves result empty, so its reply ends with a count of zero.
      return answer(true, {}, [&](wire::Writer& w) { w.properties(result); });
    }
    case wire::Type::startStream:
    case wire::Type::stopStream: {
      std::string id = r.str();
      if (!r.ok()) return answer(false, "malformed request");
      auto stream = device.stream(id);
      if (!stream) return answer(false, "no stream " + id);
      if (stream->direction() != StreamDirection::sink)
        return answer(false, "the output stream is read through PipeWire");
      // Starting what this client already started, or stopping what it did not, skips both
      // branches and still answers with success.
      bool started = connection->started.count(id) > 0;
      if (type == wire::Type::startStream && !started) {
        // One client feeds the input stream; another is not allowed to take it over.
        if (heldByAnother(*connection, id)) return answer(false, std::string(kStreamInUse));
        if (!stream->source().authorizedToStartStream(connection->client))
          return answer(false, "not authorised to start " + id);
        // The queue keeps these hooks, so they hold the connection weakly and do nothing once it
        // is gone.
        std::weak_ptr<Connection> weak = connection;
        ExtensionStream::QueueHooks hooks;
        hooks.dequeued = [weak, id] {
          if (auto c = weak.lock()) c->send(dequeuedMessage(id));
        };
        hooks.output = [weak, id](uint64_t sequence, uint64_t time) {
          if (auto c = weak.lock()) {
            wire::Writer w(wire::Type::scheduledOutput, 0);
            w.str(id);
            w.u64(sequence);
            w.u64(time);
            c->send(w.take());
          }
        };
        // The queue is opened before startStream, so a source that asks for frames straight away
        // finds it. Both come after authorisation, so a refusal leaves nothing to undo.
        stream->openQueue(connection->client, std::move(hooks));
        connection->started.insert(id);
        stream->source().startStream();
      } else if (type == wire::Type::stopStream && started) {
        stream->closeQueue(connection->client);
        connection->started.erase(id);
        stream->source().stopStream();
      }
      return answer(true, {});
    }
    case wire::Type::enqueue: {
      std::string id = r.str();
      uint32_t bufferID = r.u32();
      int32_t width = r.i32(), height = r.i32(), stride = r.i32();
      uint32_t pixelFormat = r.u32();
      uint64_t time = r.u64();
      if (fd >= 0) {
        // A descriptor for an ID already known replaces that mapping and does not count against
        // the limit.
        if (r.ok() && !connection->buffers.count(bufferID) && connection->buffers.size() >= kMaxBuffersPerClient) {
          std::fprintf(stderr, "tavio-camera: client %llu (pid %d) brought more than %zu buffers: disconnected\n",
                       static_cast<unsigned long long>(connection->client.id), int(connection->client.pid),
                       kMaxBuffersPerClient);
          ::close(fd);
          return drop(connection);
        }
        if (r.ok()) {
          // Memory that cannot be accepted also removes the ID, so the frame is refused rather
          // than read from the mapping the ID had before.
          if (auto mapping = mapClientBuffer(fd))
            connection->buffers[bufferID] = std::move(mapping);
          else
            connection->buffers.erase(bufferID);
        }
        ::close(fd);
      }
      // A refused frame still owes the client both notices: one lowers its count of queued frames,
      // the other gives the buffer back.
      auto refuse = [&] {
        connection->send(dequeuedMessage(id));
        connection->send(releasedMessage(bufferID));
      };
      auto mapping = connection->buffers.find(bufferID);
      auto stream = device.stream(id);
      // The order matters: width is bounded before width * 4 is computed, so that cannot overflow,
      // and the size is multiplied as size_t. A 64 by 32 frame with stride 256 needs 8192 bytes,
      // so a mapping of 4096 is refused.
      bool valid = r.ok() && stream && connection->started.count(id) && mapping != connection->buffers.end() &&
                   pixelFormat == kPixelFormatBGRA && width > 0 && height > 0 && width <= kMaxDimension &&
                   height <= kMaxDimension && stride >= width * 4 &&
                   size_t(stride) * size_t(height) <= mapping->second->size;
      if (!valid) return refuse();
      std::weak_ptr<Connection> weak = connection;
      std::shared_ptr<Mapping> memory = mapping->second;
      auto* pixels = new PixelBuffer{width, height, stride, pixelFormat, static_cast<uint8_t*>(memory->address)};
      // Runs on whichever thread lets go of the image last. The pixels belong to the mapping,
      // which the captured memory keeps alive, so only the PixelBuffer is deleted.
      PixelBufferRef image(pixels, [weak, memory, bufferID](const PixelBuffer* b) {
        delete b;
        if (auto c = weak.lock()) c->send(releasedMessage(bufferID));
      });
      if (!stream->enqueue(connection->client, SampleBuffer{std::move(image), time})) {
        // The image reference is gone by now, so "released" went out; the client still needs its count back.
        connection->send(dequeuedMessage(id));
      }
      return;
    }
    default:
      return answer(false, "unknown request");
  }
}

// Encodes the message once and sends it outside connectionsLock_. A client dropped in the meantime
// is marked closed, so its send returns false.
void ExtensionProvider::broadcast(const ExtensionDevice& device, const Properties& values) {
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(connectionsLock_);
    connections = connections_;
  }
  wire::Writer w(wire::Type::propertiesChanged, 0);
  w.str(device.deviceID());
  w.properties(values);
  std::string message = w.take();
  for (const auto& c : connections)
    if (c->device.get() == &device) c->send(message);
}

}  // namespace tavio::camera
