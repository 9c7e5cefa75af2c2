/*
 * Passes video frames through the extension: a source stream hands each frame straight to its
 * readers, while a sink stream keeps a small queue per client, keyed by client id, that the I/O
 * thread fills and a consumer drains. openQueue must come before enqueue or whenQueued, because
 * both give up on a client without a queue. The queues share one mutex, and callbacks are copied
 * or moved out under it and run after it is released, so they may call back into the stream. A
 * device holds the streams and forwards property changes to its provider, if it has one.
 */
#include "tavio/camera/provider.h"

namespace tavio::camera {

ExtensionStream::ExtensionStream(std::string localizedName, std::string streamID, StreamDirection direction,
                                 ExtensionStreamSource& source)
    : name_(std::move(localizedName)), id_(std::move(streamID)), direction_(direction), source_(source) {}

void ExtensionStream::addReader(Reader reader) { readers_.push_back(std::move(reader)); }

void ExtensionStream::send(const SampleBuffer& buffer) {
  for (const auto& reader : readers_) reader(buffer);
}

// The completion runs exactly once, before this returns, with no buffer and sequence 0 when the
// queue is empty or the client has none.
void ExtensionStream::consumeSampleBuffer(const Client& client, const ConsumeCompletion& completion) {
  std::optional<SampleBuffer> buffer;
  uint64_t sequence = 0;
  std::function<void()> dequeued;
  {
    std::lock_guard lock(queueLock_);
    auto it = queues_.find(client.id);
    if (it != queues_.end() && !it->second.frames.empty()) {
      buffer = std::move(it->second.frames.front().first);
      sequence = it->second.frames.front().second;
      it->second.frames.pop_front();
      dequeued = it->second.hooks.dequeued;
    }
  }
  // Reported before the completion runs, so the client can learn of its free place while the
  // consumer still works on the frame.
  if (dequeued) dequeued();
  completion(std::move(buffer), sequence, {});
}

void ExtensionStream::whenQueued(const Client& client, std::function<void()> ready) {
  {
    std::lock_guard lock(queueLock_);
    auto it = queues_.find(client.id);
    if (it == queues_.end()) return;
    if (it->second.frames.empty()) {
      it->second.waiter = std::move(ready);
      return;
    }
    // A waiter left from an earlier call would otherwise fire on the next enqueue, although this
    // call replaces it.
    it->second.waiter = nullptr;
  }
  ready();
}

void ExtensionStream::notifyScheduledOutputChanged(const Client& client, uint64_t sequenceNumber,
                                                   uint64_t hostTimeNs) {
  std::function<void(uint64_t, uint64_t)> output;
  {
    std::lock_guard lock(queueLock_);
    auto it = queues_.find(client.id);
    if (it != queues_.end()) output = it->second.hooks.output;
  }
  if (output) output(sequenceNumber, hostTimeNs);
}

void ExtensionStream::openQueue(const Client& client, QueueHooks hooks) {
  std::lock_guard lock(queueLock_);
  // Only the hooks are replaced: opening a queue that exists keeps its frames and its waiter.
  queues_[client.id].hooks = std::move(hooks);
}

bool ExtensionStream::enqueue(const Client& client, SampleBuffer buffer) {
  std::function<void()> waiter;
  {
    std::lock_guard lock(queueLock_);
    auto it = queues_.find(client.id);
    if (it == queues_.end() || it->second.frames.size() >= size_t(kSinkBufferQueueSize)) return false;
    // Numbers come from one counter for all clients of the stream, and a refused frame uses none
    // up.
    it->second.frames.emplace_back(std::move(buffer), nextSequence_++);
    waiter = std::move(it->second.waiter);
    it->second.waiter = nullptr;
  }
  // Outside the lock: the consumer may take the frame from within.
  if (waiter) waiter();
  return true;
}

void ExtensionStream::closeQueue(const Client& client) {
  // Declared before the lock guard, so it is destroyed after the guard has let go of the mutex.
  Queue dropped;  // frames are released outside the lock
  std::lock_guard lock(queueLock_);
  auto it = queues_.find(client.id);
  if (it == queues_.end()) return;
  dropped = std::move(it->second);
  queues_.erase(it);
}

size_t ExtensionStream::queuedCount(const Client& client) const {
  std::lock_guard lock(queueLock_);
  auto it = queues_.find(client.id);
  return it == queues_.end() ? 0 : it->second.frames.size();
}

ExtensionDevice::ExtensionDevice(std::string localizedName, std::string deviceID, ExtensionDeviceSource& source)
    : name_(std::move(localizedName)), id_(std::move(deviceID)), source_(source) {}

bool ExtensionDevice::addStream(std::shared_ptr<ExtensionStream> stream, std::string* error) {
  std::lock_guard lock(lock_);
  if (!stream) {
    *error = "no stream";
    return false;
  }
  for (const auto& s : streams_) {
    if (s->streamID() == stream->streamID()) {
      *error = "a stream with ID " + stream->streamID() + " exists already";
      return false;
    }
  }
  streams_.push_back(std::move(stream));
  return true;
}

std::vector<std::shared_ptr<ExtensionStream>> ExtensionDevice::streams() const {
  std::lock_guard lock(lock_);
  return streams_;
}

std::shared_ptr<ExtensionStream> ExtensionDevice::stream(std::string_view streamID) const {
  std::lock_guard lock(lock_);
  for (const auto& s : streams_)
    if (s->streamID() == streamID) return s;
  return nullptr;
}

void ExtensionDevice::notifyPropertiesChanged(const Properties& values) {
  // Copied under the lock and used after it, so the broadcast does not run with the device locked.
  ExtensionProvider* provider;
  {
    std::lock_guard lock(lock_);
    provider = provider_;
  }
  if (provider) provider->broadcast(*this, values);
}

}  // namespace tavio::camera
