// What the receiver needs of a WebRTC engine, shaped after the W3C interfaces. Callbacks and
// task completions arrive on the Qt main loop; every operation may fail with EngineError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lumacast_protocol/stats.h"

namespace lumacast {

class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SessionDescription {
  std::string sdp;
  std::string type;  // "offer" or "answer"

  friend bool operator==(const SessionDescription&, const SessionDescription&) = default;
};

struct IceCandidate {
  std::optional<std::string> candidate;  // absent for the end of gathering
  std::optional<std::string> sdpMid;
  std::optional<std::int64_t> sdpMLineIndex;

  friend bool operator==(const IceCandidate&, const IceCandidate&) = default;
};

enum class PeerConnectionState { new_, connecting, connected, disconnected, failed, closed };

// The receiver never configures STUN or TURN: phones are on the same link.
struct RtcConfiguration {
  std::vector<std::string> iceServers;
  std::string sdpSemantics = "unified-plan";
  std::string bundlePolicy = "max-bundle";
  std::string rtcpMuxPolicy = "require";

  friend bool operator==(const RtcConfiguration&, const RtcConfiguration&) = default;
};

class MediaStreamTrack {
 public:
  virtual ~MediaStreamTrack() = default;
  virtual std::string id() const = 0;
  virtual std::string kind() const = 0;  // "audio" or "video"
  virtual bool enabled() const = 0;
  // false silences an audio track's local playout.
  virtual void setEnabled(bool enabled) = 0;
};

class MediaStream {
 public:
  virtual ~MediaStream() = default;
  virtual std::string id() const = 0;
  virtual std::vector<std::shared_ptr<MediaStreamTrack>> audioTracks() const = 0;
};

class PeerConnection {
 public:
  struct Handlers {
    std::function<void(const IceCandidate&)> onIceCandidate;
    std::function<void(PeerConnectionState)> onConnectionState;
    std::function<void(const std::vector<std::shared_ptr<MediaStream>>&)> onTrack;
  };

  virtual ~PeerConnection() = default;

  virtual void setHandlers(Handlers handlers) = 0;
  virtual QCoro::Task<> setRemoteDescription(SessionDescription description) = 0;
  virtual QCoro::Task<std::optional<SessionDescription>> getRemoteDescription() = 0;
  virtual QCoro::Task<> addCandidate(IceCandidate candidate) = 0;
  virtual QCoro::Task<SessionDescription> createAnswer() = 0;
  virtual QCoro::Task<> setLocalDescription(SessionDescription description) = 0;
  virtual QCoro::Task<std::vector<StatsReport>> getStats() = 0;
  // After close no handler is called again.
  virtual QCoro::Task<> close() = 0;
};

struct MediaDeviceInfo {
  std::string deviceId;
  std::string kind;  // "audiooutput"
  std::string label;
};

class WebRtcEngine {
 public:
  virtual ~WebRtcEngine() = default;
  virtual std::shared_ptr<PeerConnection> createPeerConnection(const RtcConfiguration& configuration) = 0;
  // Audio outputs. An engine that plays no sound has none, and choosing one does nothing.
  virtual std::vector<MediaDeviceInfo> enumerateDevices() const { return {}; }
  // Received audio plays on this device from now on; an empty id means the system's default.
  virtual void selectAudioOutput(std::string) {}
};

}  // namespace lumacast
