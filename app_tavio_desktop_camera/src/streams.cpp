/*
 * Answers and stores the settings of a device's output and input streams and passes their starts
 * and stops on to the device. Reads fill in only the keys asked for; writes change nothing but the
 * active format index, after a check both streams share. The device is held weakly, so a start or
 * stop after it is gone does nothing. The input stream has to be authorised before it starts,
 * because that call records the client it then reports to the device.
 */
#include "streams.h"

#include "device_source.h"

namespace tavio::camera {

namespace {

// Gives nothing for a missing key, a value that is not an int64_t or an index out of range, and
// the callers then keep their old index. With five formats 4 passes, while 5 and -1 do not.
std::optional<int64_t> validIndex(const Properties& values, size_t formatCount) {
  auto it = values.find(property::activeFormatIndex);
  if (it == values.end()) return std::nullopt;
  auto index = std::get_if<int64_t>(&it->second);
  if (!index || *index < 0 || *index >= int64_t(formatCount)) return std::nullopt;
  return *index;
}

}  // namespace

SourceStream::SourceStream(std::vector<Size> formats, std::weak_ptr<DeviceSource> device)
    : formats(std::move(formats)), device(std::move(device)) {}

Properties SourceStream::streamProperties(const PropertyKeys& keys) {
  Properties values;
  if (asks(keys, property::activeFormatIndex)) {
    std::lock_guard guard(lock);
    values[std::string(property::activeFormatIndex)] = active;
  }
  if (asks(keys, property::frameDuration)) values[std::string(property::frameDuration)] = kFrameDuration;
  return values;
}

void SourceStream::setStreamProperties(const Properties& values) {
  if (auto index = validIndex(values, formats.size())) {
    std::lock_guard guard(lock);
    active = *index;
  }
}

void SourceStream::startStream() {
  if (auto d = device.lock()) d->sourceStarted();
}

void SourceStream::stopStream() {
  if (auto d = device.lock()) d->sourceStopped();
}

Size SourceStream::activeSize() {
  std::lock_guard guard(lock);
  // Only checked indexes are stored and active starts at 0, so the lookup stays in range as long
  // as formats is not empty.
  return formats[size_t(active)];
}

SinkStream::SinkStream(std::vector<Size> formats, std::weak_ptr<DeviceSource> device)
    : formats(std::move(formats)), device(std::move(device)) {}

Properties SinkStream::streamProperties(const PropertyKeys& keys) {
  Properties values;
  if (asks(keys, property::activeFormatIndex)) values[std::string(property::activeFormatIndex)] = activeFormatIndex;
  if (asks(keys, property::frameDuration)) values[std::string(property::frameDuration)] = kFrameDuration;
  if (asks(keys, property::sinkBufferQueueSize))
    values[std::string(property::sinkBufferQueueSize)] = int64_t(kSinkBufferQueueSize);
  if (asks(keys, property::sinkBuffersRequiredForStartUp))
    values[std::string(property::sinkBuffersRequiredForStartUp)] = int64_t(kSinkBuffersRequiredForStartUp);
  return values;
}

void SinkStream::setStreamProperties(const Properties& values) {
  if (auto index = validIndex(values, formats.size())) activeFormatIndex = *index;
}

bool SinkStream::authorizedToStartStream(const Client& c) {
  client = c;
  return true;
}

void SinkStream::startStream() {
  auto d = device.lock();
  if (client && d) d->sinkStarted(*client);
}

void SinkStream::stopStream() {
  if (auto d = device.lock()) d->sinkStopped();
}

}  // namespace tavio::camera
