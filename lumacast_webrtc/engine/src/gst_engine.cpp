/*
 * Creates connections and renderers, and carries the chosen audio output to both present and
 * future connections. Each connection's stream is remembered only weakly, so the engine never
 * keeps a closed one alive, and expired entries are dropped whenever the list is used.
 */
#include "lumacast_engine/gst_engine.h"

#include <gst/gst.h>

#include "audio_output.h"
#include "engine_log.h"
#include "gst_peer_connection.h"
#include "gst_video_renderer.h"

namespace lumacast {

Q_LOGGING_CATEGORY(lcEngine, "tavio.engine")

GstEngine::GstEngine() : GstEngine(Options{}) {}

GstEngine::GstEngine(Options options) : options_(std::move(options)) {
  gst_init(nullptr, nullptr);
  // The lookup needs the registry that gst_init loads, and it returns a reference that has to be
  // released.
  GstElementFactory* factory = gst_element_factory_find("webrtcbin");
  if (!factory) throw EngineError("GStreamer has no webrtcbin (gst-plugins-bad and libnice are needed)");
  gst_object_unref(factory);
}

std::shared_ptr<PeerConnection> GstEngine::createPeerConnection(const RtcConfiguration& configuration) {
  auto connection = std::make_shared<GstPeerConnection>(options_, configuration);
  std::erase_if(streams_, [](const std::weak_ptr<GstStream>& stream) { return stream.expired(); });
  streams_.push_back(connection->stream());
  return connection;
}

std::vector<MediaDeviceInfo> GstEngine::enumerateDevices() const { return audio_output::enumerate(); }

void GstEngine::selectAudioOutput(std::string deviceId) {
  // Stored before the loop, so connections made later start on this device too.
  options_.audioOutput = std::move(deviceId);
  std::erase_if(streams_, [](const std::weak_ptr<GstStream>& stream) { return stream.expired(); });
  for (const auto& stream : streams_) {
    if (auto alive = stream.lock()) alive->playAudioOn(options_.audioOutput);
  }
}

std::unique_ptr<VideoRenderer> GstEngine::createVideoRenderer(toolkit::TextureRegistry& registry) {
  return std::make_unique<GstVideoRenderer>(registry);
}

}  // namespace lumacast
