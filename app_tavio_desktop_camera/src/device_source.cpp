/*
 * Relays frames that a client pushes into the sink stream out to the readers of the source stream,
 * and sends a placeholder picture when no pushed frame is recent. Start and stop calls post work
 * to one queue, where the client counts, sink state and timer are changed. A running sink drives a
 * loop: consume takes a frame, forward scales it if needed, send stamps it, and consume runs
 * again, with awaitFrame pausing the loop while nothing is queued. Objects must come from create,
 * because the posted work relies on weak_from_this.
 */
#include "device_source.h"

#include <chrono>
#include <future>

namespace tavio::camera {

namespace {
constexpr auto kPlaceholderInterval = std::chrono::milliseconds(200);
// A frame pushed within this much (uptime nanoseconds) keeps the placeholder away.
constexpr uint64_t kPlaceholderAfterNs = 1'000'000'001;
}  // namespace

DeviceSource::DeviceSource() : queue(std::string(kWorkQueueLabel)) {}

DeviceSource::~DeviceSource() = default;

std::shared_ptr<DeviceSource> DeviceSource::create(const std::string& localizedName, std::string* error) {
  std::shared_ptr<DeviceSource> self(new DeviceSource());
  self->device = std::make_shared<ExtensionDevice>(localizedName, std::string(Tavio::deviceID), *self);
  std::vector<Size> formats(kFormats.begin(), kFormats.end());
  self->source = std::make_shared<SourceStream>(formats, self);
  self->source->stream = std::make_shared<ExtensionStream>(
      std::string(kSourceStreamName), std::string(Tavio::sourceStreamID), StreamDirection::source, *self->source);
  self->sink = std::make_shared<SinkStream>(formats, self);
  self->sink->stream = std::make_shared<ExtensionStream>(
      std::string(kSinkStreamName), std::string(Tavio::sinkStreamID), StreamDirection::sink, *self->sink);
  // Output first, input second: clients find the input stream by this order.
  std::string why;
  // The || stops at the first failure, so the sink is not added if the source was refused. The
  // caller must pass a non-null error pointer.
  if (!self->device->addStream(self->source->stream, &why) || !self->device->addStream(self->sink->stream, &why)) {
    *error = "cannot add streams: " + why;
    return nullptr;
  }
  return self;
}

Properties DeviceSource::deviceProperties(const PropertyKeys& keys) {
  Properties values;
  if (asks(keys, property::transportType)) values[std::string(property::transportType)] = int64_t(kTransportTypeVirtual);
  if (asks(keys, property::model)) values[std::string(property::model)] = std::string(kDeviceModel);
  if (asks(keys, Tavio::clientsProperty)) {
    // Reads the copy guarded by countLock rather than sourceClients, which is changed on the
    // queue.
    std::lock_guard lock(countLock);
    values[std::string(Tavio::clientsProperty)] = std::to_string(publishedClients);
  }
  return values;
}

void DeviceSource::sourceStarted() {
  queue.async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->sourceClients += 1;
    self->notifyClients();
    // A second reader reuses the running timer. The timer's handler holds a weak pointer, since a
    // strong one would form a cycle with the object that owns the timer.
    if (!self->timer) {
      self->timer = self->queue.makeTimer(kPlaceholderInterval, [weak] {
        if (auto s = weak.lock()) s->tick();
      });
    }
  });
}

void DeviceSource::sourceStopped() {
  queue.async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    // Clamped so that an unmatched stop leaves 0 rather than -1, which would make the next start
    // count as no reader.
    self->sourceClients = std::max<int64_t>(0, self->sourceClients - 1);
    self->notifyClients();
    if (self->sourceClients == 0 && self->timer) {
      self->timer->cancel();
      self->timer.reset();
    }
  });
}

void DeviceSource::sinkStarted(const Client& client) {
  queue.async([weak = weak_from_this(), client] {
    auto self = weak.lock();
    if (!self) return;
    self->sinkClient = client;
    self->sinkRunning = true;
    // A new generation retires callbacks from an earlier start: after going from 3 to 4, one still
    // carrying 3 fails the check in consume, so two loops never run side by side.
    self->consume(++self->sinkGeneration);
  });
}

void DeviceSource::sinkStopped() {
  queue.async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->sinkRunning = false;
    self->sinkClient.reset();
    // Zero makes the last frame look long past, so the placeholder need not wait out the interval
    // after a stop.
    self->lastSinkFrame = 0;
  });
}

void DeviceSource::setForwardWithoutReaders(bool forward) {
  queue.async([weak = weak_from_this(), forward] {
    if (auto self = weak.lock()) self->forwardWithoutReaders = forward;
  });
}

// Blocks until the task has run, which is why capturing locals by reference works. Calling it from
// the queue's own thread would wait forever.
void DeviceSource::sync(const std::function<void()>& task) {
  std::promise<void> done;
  queue.async([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

void DeviceSource::notifyClients() {
  {
    // The lock is released before the device is notified, so a property read triggered by the
    // notice can take it.
    std::lock_guard lock(countLock);
    publishedClients = sourceClients;
  }
  Properties changed;
  changed[std::string(Tavio::clientsProperty)] = std::to_string(sourceClients);
  device->notifyPropertiesChanged(changed);
}

void DeviceSource::consume(uint64_t generation) {
  if (generation != sinkGeneration || !sinkRunning || !sinkClient || !sink || !sink->stream) return;
  std::weak_ptr<DeviceSource> weak = weak_from_this();
  sink->stream->consumeSampleBuffer(
      *sinkClient, [weak, generation](std::optional<SampleBuffer> buffer, uint64_t sequence, const std::string&) {
        auto self = weak.lock();
        if (!self) return;
        self->queue.async([weak, generation, buffer = std::move(buffer), sequence]() mutable {
          auto self = weak.lock();
          if (!self) return;
          // With nothing queued, asking again at once would spin, so the loop waits for an
          // arrival.
          if (!buffer) {
            self->awaitFrame(generation);
            return;
          }
          self->lastSinkFrame = hostTimeNs();
          // Without readers the frame is still consumed and acknowledged, just not forwarded, so
          // the pusher's queue keeps draining.
          if (self->sourceClients > 0 || self->forwardWithoutReaders) self->forward(*buffer);
          buffer.reset();
          if (self->sinkClient)
            self->sink->stream->notifyScheduledOutputChanged(*self->sinkClient, sequence, hostTimeNs());
          self->consume(generation);
        });
      });
}

void DeviceSource::awaitFrame(uint64_t generation) {
  if (generation != sinkGeneration || !sinkRunning || !sinkClient) return;
  // The frame's arrival wakes the queue: a frame waits for nothing but the queue's thread.
  std::weak_ptr<DeviceSource> weak = weak_from_this();
  sink->stream->whenQueued(*sinkClient, [weak, generation] {
    auto self = weak.lock();
    if (!self) return;
    self->queue.async([weak, generation] {
      if (auto s = weak.lock()) s->consume(generation);
    });
  });
}

void DeviceSource::forward(const SampleBuffer& buffer) {
  const PixelBufferRef& image = buffer.image;
  if (!image) return;
  Size target = source->activeSize();
  // A matching frame goes out as the same buffer, without a copy; if scaling fails, the frame is
  // dropped.
  if (image->width == target.width && image->height == target.height) {
    send(image);
    return;
  }
  if (auto scaled = scale(image, target)) send(scaled);
}

void DeviceSource::send(const PixelBufferRef& buffer) {
  if (!buffer) return;
  // Every republished frame is stamped anew; the pusher's time is not used.
  uint64_t now = hostTimeNs();
  source->stream->send(SampleBuffer{buffer, now});
}

PixelBufferRef DeviceSource::scale(const PixelBufferRef& buffer, Size size) {
  auto target = makeBuffer(size);
  if (!target) return nullptr;
  if (!transfer.transfer(*buffer, *target)) return nullptr;
  return target;
}

std::shared_ptr<PixelBuffer> DeviceSource::makeBuffer(Size size) {
  // The pool serves one size at a time and is rebuilt when the active size changes.
  if (!pool || pool->size() != size) pool = std::make_unique<PixelBufferPool>(size);
  return pool->take();
}

void DeviceSource::tick() {
  if (sourceClients < 1) return;
  if (hostTimeNs() - lastSinkFrame < kPlaceholderAfterNs) return;
  Size size = source->activeSize();
  if (auto picture = placeholder.buffer(size.width, size.height)) send(picture);
}

}  // namespace tavio::camera
