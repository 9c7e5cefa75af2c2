// The stream a peer connection receives: its audio tracks (mute and output device) and its
// decoded video frames, which go to the renderers showing it and into the statistics.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumacast_engine/peer_connection.h"

namespace lumacast {

class FrameListener {
 public:
  virtual ~FrameListener() = default;
  // Streaming thread; the decoded frame (I420), mapped for reading during the call. `sample` holds
  // the same frame; a listener that needs it later keeps a reference instead of copying it.
  virtual void onFrame(GstSample* sample, const GstVideoFrame& frame) = 0;
};

// One received audio track. It exists from the offer on, before any of its sound is decoded,
// so that a mute or an output chosen early holds once the sound arrives.
class GstAudioTrack : public MediaStreamTrack {
 public:
  GstAudioTrack(std::string id, std::string deviceId) : id_(std::move(id)), deviceId_(std::move(deviceId)) {}
  ~GstAudioTrack() override;
  std::string id() const override { return id_; }
  std::string kind() const override { return "audio"; }
  bool enabled() const override;
  void setEnabled(bool enabled) override;

  // Streaming thread, once the track's sound is decoded: `volume`, the last element of its
  // branch in a playing bin, is muted when the track is disabled and gets a sink for the chosen
  // output linked after it.
  void play(GstElement* volume);
  // Main thread: plays on this device from now on (the default one for an empty or unknown
  // id), moving sound that already plays.
  void playOn(const std::string& deviceId);

 private:
  mutable std::mutex mutex_;
  const std::string id_;
  std::string deviceId_;
  bool enabled_ = true;
  GstElement* volume_ = nullptr;
};

class GstStream : public MediaStream {
 public:
  struct VideoFigures {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t framesDecoded = 0;
    double framesPerSecond = 0;  // frames of the last second
  };

  // Audio plays on the device with this id, the default one when it is empty or unknown.
  GstStream(std::string id, std::string audioOutput) : id_(std::move(id)), audioOutput_(std::move(audioOutput)) {}
  std::string id() const override { return id_; }
  std::vector<std::shared_ptr<MediaStreamTrack>> audioTracks() const override;

  // Main thread, for each audio section of the offer, before any of its media arrives.
  void addAudio(guint mline, std::string trackId);
  // Any thread: the audio track of that media section, else the first one, else none.
  std::shared_ptr<GstAudioTrack> audioTrackFor(guint mline) const;
  // Main thread: moves every audio track, playing or not yet, to this device.
  void playAudioOn(const std::string& deviceId);

  // Any thread. Once removeListener returns, the listener is not called again.
  void addListener(FrameListener* listener);
  void removeListener(FrameListener* listener);
  // Streaming thread.
  void deliver(GstSample* sample, const GstVideoFrame& frame);
  std::optional<VideoFigures> videoFigures() const;

 private:
  std::string id_;
  mutable std::mutex audioMutex_;
  std::string audioOutput_;
  std::vector<std::pair<guint, std::shared_ptr<GstAudioTrack>>> audio_;  // by media section
  mutable std::mutex mutex_;
  std::vector<FrameListener*> listeners_;
  VideoFigures figures_;
  std::deque<std::chrono::steady_clock::time_point> lastSecond_;
};

}  // namespace lumacast
