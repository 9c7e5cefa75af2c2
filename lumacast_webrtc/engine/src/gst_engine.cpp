#include "lumacast_engine/gst_engine.h"

#include <gst/gst.h>

#include "audio_output.h"
#include "gst_peer_connection.h"
#include "gst_video_renderer.h"

namespace lumacast {

GstEngine::GstEngine() : GstEngine(Options{}) {}

GstEngine::GstEngine(Options options) : options_(std::move(options)) {
  gst_init(nullptr, nullptr);
  GstElementFactory* factory = gst_element_factory_find("webrtcbin");
  if (!factory) throw EngineError("GStreamer has no webrtcbin (gst-plugins-bad and libnice are needed)");
  gst_object_unref(factory);
}

std::shared_ptr<PeerConnection> GstEngine::createPeerConnection(const RtcConfiguration& configuration) {
  return std::make_shared<GstPeerConnection>(options_, configuration);
}

std::vector<MediaDeviceInfo> GstEngine::enumerateDevices() const { return audio_output::enumerate(); }

void GstEngine::selectAudioOutput(std::string deviceId) { options_.audioOutput = std::move(deviceId); }

std::unique_ptr<VideoRenderer> GstEngine::createVideoRenderer(toolkit::TextureRegistry& registry) {
  return std::make_unique<GstVideoRenderer>(registry);
}

}  // namespace lumacast
