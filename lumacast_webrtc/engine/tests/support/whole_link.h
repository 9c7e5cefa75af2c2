// The receiving end of a whole link on loopback, for the tests and benchmarks that drive it with a
// Chromium phone: the GStreamer engine gathering on 127.0.0.1, a signalling server that admits
// every phone, the receiver peer of the session that arrives and what the phone page reports; and
// a renderer that counts the frames reaching its sink. Main thread, except where noted.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumacast_engine/gst_engine.h"
#include "lumacast_webrtc/receiver_peer.h"
#include "lumacast_webrtc/signaling_server.h"
#include "toolkit/qt_texture_registry.h"

namespace testsupport {

class WholeLink {
 public:
  WholeLink(std::string receiverId, std::string receiverName, lumacast::ReceiverPeer::Options peerOptions = {});
  WholeLink(const WholeLink&) = delete;
  WholeLink& operator=(const WholeLink&) = delete;

  // The data of every report of that kind ("answer", "ice", "outbound", ...), oldest first.
  std::vector<nlohmann::json> reported(const std::string& what) const;

  lumacast::GstEngine engine;
  lumacast::SignalingServer server;
  std::unique_ptr<lumacast::ReceiverPeer> peer;  // of the latest session
  std::vector<nlohmann::json> reports;           // the phone page's messages, as the peer passed them on
  // The peer's remote stream after each change of it (null while there is none).
  std::vector<std::shared_ptr<lumacast::MediaStream>> streams;
};

// A renderer of the engine's showing a stream, with a frame sink that counts what reaches it.
class ShownFrames {
 public:
  ShownFrames(lumacast::GstEngine& engine, std::shared_ptr<lumacast::MediaStream> stream);
  // Detaches the sink and disposes of the renderer.
  ~ShownFrames();
  ShownFrames(const ShownFrames&) = delete;
  ShownFrames& operator=(const ShownFrames&) = delete;

  void show(std::shared_ptr<lumacast::MediaStream> stream);
  int seen();
  // Whether the largest frame so far has exactly that size.
  bool reached(int width, int height);

 private:
  // On the streaming thread.
  static void sink(void* context, int64_t, const uint8_t*, int32_t width, int32_t height, int32_t, int32_t);

  toolkit::QtTextureRegistry registry_;
  std::unique_ptr<lumacast::VideoRenderer> renderer_;
  std::int64_t textureId_ = 0;
  std::mutex mutex_;
  int count_ = 0;
  int largestWidth_ = 0;
  int largestHeight_ = 0;
};

}  // namespace testsupport
