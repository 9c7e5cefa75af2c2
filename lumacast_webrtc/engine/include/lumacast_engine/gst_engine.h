// The WebRTC engine on GStreamer's webrtcbin. Each peer connection runs its own pipeline;
// GStreamer threads only post to the Qt main loop, which runs every handler and task.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumacast_engine/peer_connection.h"
#include "lumacast_engine/video_renderer.h"
#include "toolkit/texture_registry.h"

namespace lumacast {

struct MediaDeviceInfo {
  std::string deviceId;
  std::string kind;  // "audiooutput"
  std::string label;
};

class GstEngine : public WebRtcEngine {
 public:
  struct Options {
    // Addresses the ICE agent gathers on; empty means every interface. Loopback links (tests)
    // need "127.0.0.1" here, which libnice never picks by itself.
    std::vector<std::string> localIpAddresses;
    // Gathers on every local address including loopback, read afresh for each connection, for
    // phones that reach the receiver through this machine (emulators, local test phones).
    // Ignored when localIpAddresses is given.
    bool withLoopback = false;
    std::string audioOutput;  // device id; empty for the first device
  };

  // Initialises GStreamer on first use; throws EngineError when webrtcbin is missing.
  GstEngine();
  explicit GstEngine(Options options);

  std::shared_ptr<PeerConnection> createPeerConnection(const RtcConfiguration& configuration) override;
  // The registry must outlive the renderer.
  std::unique_ptr<VideoRenderer> createVideoRenderer(toolkit::TextureRegistry& registry);
  // Audio outputs; empty without a sound server.
  std::vector<MediaDeviceInfo> enumerateDevices() const;
  // Connections made from now on play their audio on this device (the first one for an
  // unknown id); each offer gets a fresh connection.
  void selectAudioOutput(std::string deviceId);

 private:
  Options options_;
};

}  // namespace lumacast
