// Client side of the camera service: find the device, list its streams, read and set
// properties, start and stop the input stream and enqueue frames into it. A connection is used
// by one thread at a time; enqueueing never waits for the extension.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavio/camera/properties.h"
#include "tavio/camera/provider.h"

namespace tavio::camera {

struct DeviceEntry {
  std::string deviceID;
  std::string localizedName;
  std::string socketPath;
};

struct StreamInfo {
  std::string streamID;
  std::string localizedName;
  StreamDirection direction = StreamDirection::source;
  std::vector<Size> formats;
};

// Every device served in the devices directory, in socket name order.
std::vector<DeviceEntry> listDevices();
// First a device whose unique ID matches; only if none does, one with the name.
std::optional<DeviceEntry> findDevice(std::string_view deviceID = Tavio::deviceID,
                                      std::string_view localizedName = kDeviceName);

// A BGRA buffer in sealed shared memory, handed to the extension by file descriptor.
struct ClientBuffer {
  uint32_t id = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint8_t* data = nullptr;  // writable until enqueued
  int fd = -1;
  size_t size = 0;
  bool fdSent = false;
  bool inUse = false;  // held by the extension until it reports the buffer released
  ~ClientBuffer();
};

class DeviceConnection {
 public:
  static std::unique_ptr<DeviceConnection> open(const DeviceEntry& entry, std::string* error);
  ~DeviceConnection();
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;

  static constexpr int kDefaultRequestTimeoutMs = 2000;
  // A request's error when the extension stayed silent past the timeout.
  static constexpr char kNoAnswer[] = "the camera extension did not answer";

  const DeviceEntry& entry() const { return entry_; }
  // False once the extension closed the connection or a send found it gone.
  bool connected() const { return fd_ >= 0; }
  // How long a request waits for the extension's answer.
  void setRequestTimeout(int milliseconds) { requestTimeoutMs_ = milliseconds; }
  // Reads what the extension pushed without waiting; notices a closed connection.
  void poll() { drainNotifications(); }

  bool streams(std::vector<StreamInfo>* out, std::string* error);
  // objectID: "" for the provider, the device's unique ID, or a stream ID.
  bool properties(std::string_view objectID, const PropertyKeys& keys, Properties* out, std::string* error);
  bool setProperties(std::string_view objectID, const Properties& values, std::string* error);
  bool startStream(std::string_view streamID, std::string* error);
  bool stopStream(std::string_view streamID, std::string* error);

  // A pool buffer of that size that neither the extension nor the caller holds, or none.
  std::shared_ptr<ClientBuffer> takeBuffer(int32_t width, int32_t height);
  // Hands the buffer to the extension; false (the frame dropped, the buffer free again) when the
  // queue is full or the socket would block. A peer that has gone ends the connection.
  bool enqueue(std::string_view streamID, const std::shared_ptr<ClientBuffer>& buffer, uint64_t hostTimeNs);
  int queueCount();
  int queueCapacity() const { return kSinkBufferQueueSize; }
  // The last frame the extension reported as sent on: sequence number and host time (0 before).
  uint64_t lastOutputSequence() const { return lastOutputSequence_; }

  // Called (on the caller's thread, while it uses the connection) with pushed property changes.
  void setPropertyListener(std::function<void(const std::string& objectID, const Properties&)> listener);

 private:
  DeviceConnection(DeviceEntry entry, int fd);
  bool request(std::string message, std::string* reply, std::string* error);
  void drainNotifications();
  void notification(const std::string& message);
  void close();

  DeviceEntry entry_;
  int fd_ = -1;
  int requestTimeoutMs_ = kDefaultRequestTimeoutMs;
  uint32_t nextRequest_ = 1;
  uint32_t nextBuffer_ = 1;
  int queued_ = 0;
  uint64_t lastOutputSequence_ = 0;
  std::vector<std::shared_ptr<ClientBuffer>> pool_;
  std::function<void(const std::string&, const Properties&)> propertyListener_;
};

}  // namespace tavio::camera
