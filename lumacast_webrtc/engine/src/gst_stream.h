// The stream a peer connection receives: its audio tracks (mutable playout volume) and its
// decoded video frames, which go to the renderers showing it and into the statistics.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lumacast_engine/peer_connection.h"

namespace lumacast {

class FrameListener {
 public:
  virtual ~FrameListener() = default;
  // Streaming thread; BGRA rows, valid only during the call. `sample` holds the same frame; a
  // listener that needs it later keeps a reference instead of copying the pixels.
  virtual void onFrame(GstSample* sample, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t bytesPerRow) = 0;
};

class GstAudioTrack : public MediaStreamTrack {
 public:
  GstAudioTrack(std::string id, GstElement* volume);
  ~GstAudioTrack() override;
  std::string id() const override { return id_; }
  std::string kind() const override { return "audio"; }
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;

 private:
  std::string id_;
  GstElement* volume_;
  bool enabled_ = true;
};

class GstStream : public MediaStream {
 public:
  struct VideoFigures {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t framesDecoded = 0;
    double framesPerSecond = 0;  // frames of the last second
  };

  explicit GstStream(std::string id) : id_(std::move(id)) {}
  std::string id() const override { return id_; }
  std::vector<std::shared_ptr<MediaStreamTrack>> audioTracks() const override { return audio_; }
  void addAudio(std::shared_ptr<MediaStreamTrack> track) { audio_.push_back(std::move(track)); }

  // Any thread. Once removeListener returns, the listener is not called again.
  void addListener(FrameListener* listener);
  void removeListener(FrameListener* listener);
  // Streaming thread.
  void deliver(GstSample* sample, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
               std::int32_t bytesPerRow);
  std::optional<VideoFigures> videoFigures() const;

 private:
  std::string id_;
  std::vector<std::shared_ptr<MediaStreamTrack>> audio_;  // main thread
  mutable std::mutex mutex_;
  std::vector<FrameListener*> listeners_;
  VideoFigures figures_;
  std::deque<std::chrono::steady_clock::time_point> lastSecond_;
};

}  // namespace lumacast
