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

class GstStream;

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
    std::string audioOutput;  // device id; empty (or unknown) for the system's default output
  };

  // Initialises GStreamer on first use; throws EngineError when webrtcbin is missing.
  GstEngine();
  explicit GstEngine(Options options);

  std::shared_ptr<PeerConnection> createPeerConnection(const RtcConfiguration& configuration) override;
  // The registry must outlive the renderer.
  std::unique_ptr<VideoRenderer> createVideoRenderer(toolkit::TextureRegistry& registry);
  // Audio outputs; empty without a sound server.
  std::vector<MediaDeviceInfo> enumerateDevices() const override;
  // Received audio plays on this device from now on, the system's default output for an empty
  // or unknown id: sound already playing moves, and later connections start there.
  void selectAudioOutput(std::string deviceId) override;

 private:
  Options options_;
  std::vector<std::weak_ptr<GstStream>> streams_;  // of the connections made, to move their audio
};

}  // namespace lumacast
