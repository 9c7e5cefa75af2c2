#include "gst_stream.h"

#include <algorithm>

namespace lumacast {

GstAudioTrack::GstAudioTrack(std::string id, GstElement* volume)
    : id_(std::move(id)), volume_(GST_ELEMENT(gst_object_ref(volume))) {}

GstAudioTrack::~GstAudioTrack() { gst_object_unref(volume_); }

void GstAudioTrack::setEnabled(bool enabled) {
  enabled_ = enabled;
  g_object_set(volume_, "mute", !enabled, nullptr);
}

void GstStream::addListener(FrameListener* listener) {
  std::lock_guard guard(mutex_);
  listeners_.push_back(listener);
}

void GstStream::removeListener(FrameListener* listener) {
  std::lock_guard guard(mutex_);
  std::erase(listeners_, listener);
}

void GstStream::deliver(GstSample* sample, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                        std::int32_t bytesPerRow) {
  std::lock_guard guard(mutex_);
  const auto now = std::chrono::steady_clock::now();
  lastSecond_.push_back(now);
  while (now - lastSecond_.front() > std::chrono::seconds(1)) lastSecond_.pop_front();
  figures_.width = width;
  figures_.height = height;
  ++figures_.framesDecoded;
  figures_.framesPerSecond = static_cast<double>(lastSecond_.size());
  for (FrameListener* listener : listeners_) listener->onFrame(sample, pixels, width, height, bytesPerRow);
}

std::optional<GstStream::VideoFigures> GstStream::videoFigures() const {
  std::lock_guard guard(mutex_);
  if (figures_.framesDecoded == 0) return std::nullopt;
  return figures_;
}

}  // namespace lumacast
