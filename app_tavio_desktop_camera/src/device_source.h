// The "Tavio Camera" device: takes the frames pushed into the input stream and republishes
// them on the output stream at the size the reader chose, with a placeholder while nothing is
// pushed. All frame and client state lives on one serial work queue.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pixel_transfer.h"
#include "placeholder.h"
#include "streams.h"
#include "tavio/camera/provider.h"
#include "work_queue.h"

namespace tavio::camera {

class DeviceSource final : public ExtensionDeviceSource, public std::enable_shared_from_this<DeviceSource> {
 public:
  // Builds the device with its output stream first and its input stream second. None, with
  // "cannot add streams: ..." in *error, when the streams cannot be added.
  static std::shared_ptr<DeviceSource> create(const std::string& localizedName, std::string* error);
  ~DeviceSource() override;

  Properties deviceProperties(const PropertyKeys& keys) override;
  void setDeviceProperties(const Properties&) override {}

  // Each only puts its work on the queue and returns.
  void sourceStarted();
  void sourceStopped();
  void sinkStarted(const Client& client);
  void sinkStopped();

  // With a v4l2loopback device attached, frames are republished even while no PipeWire reader
  // streams, since readers of that device are invisible to us.
  void setForwardWithoutReaders(bool forward);

  // Runs a task on the queue and waits for it; for tests and shutdown.
  void sync(const std::function<void()>& task);

  std::shared_ptr<ExtensionDevice> device;
  std::shared_ptr<SourceStream> source;
  std::shared_ptr<SinkStream> sink;

 private:
  DeviceSource();
  void notifyClients();
  void tick();
  void consume(uint64_t generation);
  // Has the next frame pushed into the input stream call consume.
  void awaitFrame(uint64_t generation);
  void forward(const SampleBuffer& buffer);
  void send(const PixelBufferRef& buffer);
  PixelBufferRef scale(const PixelBufferRef& buffer, Size size);
  std::shared_ptr<PixelBuffer> makeBuffer(Size size);

  WorkQueue queue;
  // The state below is touched only on queue.
  int64_t sourceClients = 0;
  std::optional<Client> sinkClient;
  bool sinkRunning = false;
  uint64_t sinkGeneration = 0;  // one consume loop per start: older loops end
  uint64_t lastSinkFrame = 0;
  std::shared_ptr<TimerSource> timer;
  PixelTransfer transfer;
  std::unique_ptr<PixelBufferPool> pool;
  Placeholder placeholder;
  bool forwardWithoutReaders = false;
  std::mutex countLock;
  int64_t publishedClients = 0;  // guarded by countLock
};

}  // namespace tavio::camera
