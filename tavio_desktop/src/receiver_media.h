// What a phone's media needs, handed to the receiver's parts. Missing parts fall back to no engine
// (offers go unanswered), a renderer without frames and a native client without a plug-in, so the
// signalling side works on its own.
#pragma once

#include <functional>
#include <memory>

#include "lumacast_engine/peer_connection.h"
#include "lumacast_engine/video_renderer.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

struct ReceiverMedia {
  lumacast::WebRtcEngine* engine = nullptr;
  TavioNative* native = nullptr;
  std::function<std::unique_ptr<lumacast::VideoRenderer>()> renderer;
};

}  // namespace tavio::app
