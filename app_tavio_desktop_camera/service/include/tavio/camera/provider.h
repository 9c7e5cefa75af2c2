// Serving side of the camera service: a provider publishes devices, each with its streams, on
// Unix domain sockets. Clients (the virtual camera client) reach them through device_client.h.
// The provider calls the sources below from its own I/O thread; they must not block.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tavio/camera/properties.h"
#include "tavio/camera/sample_buffer.h"

namespace tavio::camera {

// What one client may hold, so that a broken or hostile one cannot wear the extension down. The
// plug-in keeps at most six buffers: a client past this many is not one of ours, and is dropped.
inline constexpr size_t kMaxBuffersPerClient = 16;
// The plug-in holds one connection per window, plus short-lived lookups; more are refused.
inline constexpr size_t kMaxClientsPerDevice = 16;
// The refusal of a start while another client holds the input stream; the plug-in shows this text.
inline constexpr std::string_view kStreamInUse = "Tavio Camera is already in use by another Tavio window";

struct Client {
  uint64_t id = 0;  // unique for the provider's lifetime
  pid_t pid = 0;
};

enum class StreamDirection : uint32_t { source = 0, sink = 1 };

class ExtensionStreamSource {
 public:
  virtual ~ExtensionStreamSource() = default;
  virtual std::vector<Size> streamFormats() const = 0;
  virtual Properties streamProperties(const PropertyKeys& keys) = 0;
  virtual void setStreamProperties(const Properties& values) = 0;
  virtual bool authorizedToStartStream(const Client& client) = 0;
  virtual void startStream() = 0;
  virtual void stopStream() = 0;
};

class ExtensionDeviceSource {
 public:
  virtual ~ExtensionDeviceSource() = default;
  virtual Properties deviceProperties(const PropertyKeys& keys) = 0;
  virtual void setDeviceProperties(const Properties& values) = 0;
};

class ExtensionProviderSource {
 public:
  virtual ~ExtensionProviderSource() = default;
  virtual bool connect(const Client& client) = 0;
  virtual void disconnect(const Client& client) = 0;
  virtual Properties providerProperties(const PropertyKeys& keys) = 0;
  virtual void setProviderProperties(const Properties& values) = 0;
};

// Called with a frame, or with none (and maybe an error) when the client's queue is empty.
// It may run on any thread.
using ConsumeCompletion =
    std::function<void(std::optional<SampleBuffer> buffer, uint64_t sequenceNumber, const std::string& error)>;

class ExtensionStream {
 public:
  ExtensionStream(std::string localizedName, std::string streamID, StreamDirection direction,
                  ExtensionStreamSource& source);
  ExtensionStream(const ExtensionStream&) = delete;
  ExtensionStream& operator=(const ExtensionStream&) = delete;

  const std::string& localizedName() const { return name_; }
  const std::string& streamID() const { return id_; }
  StreamDirection direction() const { return direction_; }
  ExtensionStreamSource& source() const { return source_; }

  // Source streams: readers are the system's outputs (PipeWire, v4l2loopback); add them before
  // the first send. send hands the frame to each reader in order.
  using Reader = std::function<void(const SampleBuffer&)>;
  void addReader(Reader reader);
  void send(const SampleBuffer& buffer);

  // Sink streams: takes the oldest frame the client enqueued, if any.
  void consumeSampleBuffer(const Client& client, const ConsumeCompletion& completion);
  // Calls `ready` once, as soon as the client's queue holds a frame: at once on the calling
  // thread when it does already, else on the thread that enqueues the frame (the provider's I/O
  // thread). A consumer waits on this instead of asking again and again. A newer call replaces a
  // waiting one; closing the queue drops it uncalled, as does a call for a client with no queue.
  void whenQueued(const Client& client, std::function<void()> ready);
  // Tells the client that the frame with this sequence number went out at that time.
  void notifyScheduledOutputChanged(const Client& client, uint64_t sequenceNumber, uint64_t hostTimeNs);

  // Provider side of a client's buffer queue.
  struct QueueHooks {
    std::function<void()> dequeued;
    std::function<void(uint64_t sequenceNumber, uint64_t hostTimeNs)> output;
  };
  void openQueue(const Client& client, QueueHooks hooks);
  // False when the client's queue holds kSinkBufferQueueSize frames already (the newest is refused).
  bool enqueue(const Client& client, SampleBuffer buffer);
  void closeQueue(const Client& client);
  size_t queuedCount(const Client& client) const;

 private:
  struct Queue {
    std::deque<std::pair<SampleBuffer, uint64_t>> frames;
    QueueHooks hooks;
    std::function<void()> waiter;  // from whenQueued, until a frame comes
  };
  const std::string name_;
  const std::string id_;
  const StreamDirection direction_;
  ExtensionStreamSource& source_;
  std::vector<Reader> readers_;
  mutable std::mutex queueLock_;
  std::map<uint64_t, Queue> queues_;
  uint64_t nextSequence_ = 1;
};

class ExtensionProvider;

class ExtensionDevice {
 public:
  ExtensionDevice(std::string localizedName, std::string deviceID, ExtensionDeviceSource& source);

  const std::string& localizedName() const { return name_; }
  const std::string& deviceID() const { return id_; }
  ExtensionDeviceSource& source() const { return source_; }

  // Streams are listed in the order they were added.
  bool addStream(std::shared_ptr<ExtensionStream> stream, std::string* error);
  std::vector<std::shared_ptr<ExtensionStream>> streams() const;
  std::shared_ptr<ExtensionStream> stream(std::string_view streamID) const;

  // Pushes changed property values to every connected client.
  void notifyPropertiesChanged(const Properties& values);

 private:
  friend class ExtensionProvider;
  const std::string name_;
  const std::string id_;
  ExtensionDeviceSource& source_;
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<ExtensionStream>> streams_;
  ExtensionProvider* provider_ = nullptr;
};

class ExtensionProvider {
 public:
  explicit ExtensionProvider(ExtensionProviderSource& source);
  ~ExtensionProvider();
  ExtensionProvider(const ExtensionProvider&) = delete;
  ExtensionProvider& operator=(const ExtensionProvider&) = delete;

  // Binds the device's socket in the devices directory. Fails when the runtime directory is
  // missing or another live process serves the same unique ID.
  bool addDevice(std::shared_ptr<ExtensionDevice> device, std::string* error);
  // Starts the I/O thread that answers clients.
  bool startService(std::string* error);
  // Stops the thread, drops every client and removes the sockets.
  void stopService();

 private:
  struct Connection;
  struct Listener;
  friend class ExtensionDevice;
  void run();
  void accept(Listener& listener);
  void handle(const std::shared_ptr<Connection>& connection, std::string&& message, int fd);
  void drop(const std::shared_ptr<Connection>& connection);
  bool heldByAnother(const Connection& connection, const std::string& streamID);
  void broadcast(const ExtensionDevice& device, const Properties& values);

  ExtensionProviderSource& source_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::mutex connectionsLock_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::thread thread_;
  int wakeFd_ = -1;
  uint64_t nextClient_ = 1;
};

}  // namespace tavio::camera
