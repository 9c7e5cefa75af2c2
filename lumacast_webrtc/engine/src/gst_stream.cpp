/*
 * Holds what one connection receives and connects choices made on the main thread with media
 * arriving on streaming threads. Audio tracks store mute and output device as plain values until
 * play hands over a volume element, and from then on changes reach the running branch too. Decoded
 * video goes through deliver, which updates the figures and calls the listeners. Each track has
 * its own mutex, and the stream guards its audio list and its video state separately, so audio
 * calls do not wait for a frame being handled.
 */
#include "gst_stream.h"

#include <algorithm>

#include "audio_output.h"
#include "engine_log.h"

namespace lumacast {

GstAudioTrack::~GstAudioTrack() {
  if (volume_) gst_object_unref(volume_);
}

bool GstAudioTrack::enabled() const {
  std::lock_guard guard(mutex_);
  return enabled_;
}

void GstAudioTrack::setEnabled(bool enabled) {
  std::lock_guard guard(mutex_);
  enabled_ = enabled;
  if (volume_) g_object_set(volume_, "mute", !enabled, nullptr);
}

void GstAudioTrack::play(GstElement* volume) {
  std::lock_guard guard(mutex_);
  // A second call swaps the held element, so the earlier reference is dropped first.
  if (volume_) gst_object_unref(volume_);
  volume_ = GST_ELEMENT(gst_object_ref(volume));
  // Set before the sink is linked, so a track disabled early lets no sound out.
  g_object_set(volume_, "mute", !enabled_, nullptr);
  GstElement* sink = audio_output::makeSink(deviceId_);
  gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(volume_)), sink);
  if (!gst_element_link(volume_, sink)) qCDebug(lcEngine, "could not link the audio output");
  // An element added to a running bin does not take over its state by itself.
  gst_element_sync_state_with_parent(sink);
}

void GstAudioTrack::playOn(const std::string& deviceId) {
  std::lock_guard guard(mutex_);
  deviceId_ = deviceId;
  if (!volume_) return;
  // Once the connection is gone its branch has left the pipeline: nothing to move.
  GstObject* bin = gst_object_get_parent(GST_OBJECT(volume_));
  if (!bin) return;
  // Only the parent's existence matters, so the reference just obtained is returned at once.
  gst_object_unref(bin);
  GstPad* source = gst_element_get_static_pad(volume_, "src");
  audio_output::replaceSink(source, audio_output::makeSink(deviceId_));
  gst_object_unref(source);
}

std::vector<std::shared_ptr<MediaStreamTrack>> GstStream::audioTracks() const {
  std::lock_guard guard(audioMutex_);
  std::vector<std::shared_ptr<MediaStreamTrack>> tracks;
  for (const auto& [mline, track] : audio_) tracks.push_back(track);
  return tracks;
}

void GstStream::addAudio(guint mline, std::string trackId) {
  std::lock_guard guard(audioMutex_);
  for (const auto& entry : audio_) {
    // A repeated section keeps its track, and with it any mute already set.
    if (entry.first == mline) return;
  }
  audio_.emplace_back(mline, std::make_shared<GstAudioTrack>(std::move(trackId), audioOutput_));
}

std::shared_ptr<GstAudioTrack> GstStream::audioTrackFor(guint mline) const {
  std::lock_guard guard(audioMutex_);
  for (const auto& [section, track] : audio_) {
    if (section == mline) return track;
  }
  return audio_.empty() ? nullptr : audio_.front().second;
}

void GstStream::playAudioOn(const std::string& deviceId) {
  std::vector<std::shared_ptr<GstAudioTrack>> tracks;
  {
    // Storing the device and copying the list under one lock leaves no gap: a track added later is
    // built with the new device. The sinks are then switched without holding this lock.
    std::lock_guard guard(audioMutex_);
    audioOutput_ = deviceId;
    for (const auto& entry : audio_) tracks.push_back(entry.second);
  }
  for (const auto& track : tracks) track->playOn(deviceId);
}

void GstStream::addListener(FrameListener* listener) {
  std::lock_guard guard(mutex_);
  listeners_.push_back(listener);
}

void GstStream::removeListener(FrameListener* listener) {
  std::lock_guard guard(mutex_);
  std::erase(listeners_, listener);
}

void GstStream::deliver(GstSample* sample, const GstVideoFrame& frame) {
  std::lock_guard guard(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Pushed before the trimming, so the queue is never empty there. With frames at 0.0, 0.5, 1.0
  // and 1.2 s, the last call drops 0.0 and reports 3.
  lastSecond_.push_back(now);
  while (now - lastSecond_.front() > std::chrono::seconds(1)) lastSecond_.pop_front();
  figures_.width = GST_VIDEO_FRAME_WIDTH(&frame);
  figures_.height = GST_VIDEO_FRAME_HEIGHT(&frame);
  ++figures_.framesDecoded;
  figures_.framesPerSecond = static_cast<double>(lastSecond_.size());
  // Called under the mutex, which makes removeListener wait for a running onFrame. A listener must
  // therefore not add or remove listeners from inside it.
  for (FrameListener* listener : listeners_) listener->onFrame(sample, frame);
}

std::optional<GstStream::VideoFigures> GstStream::videoFigures() const {
  std::lock_guard guard(mutex_);
  if (figures_.framesDecoded == 0) return std::nullopt;
  return figures_;
}

}  // namespace lumacast
