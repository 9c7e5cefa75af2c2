// The native plug-in: answers the method channel "tavio_native", owns the pipeline and the preview
// texture, and taps each phone's decoded frames out of the WebRTC engine into pipeline sources.
// Everything here runs on the main thread, except FrameSink and FrameTarget (engine threads) and
// the preview callback (the thread that writes preview frames).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include "pipeline.h"
#include "preview_texture.h"
#include "toolkit/frame_tap.h"
#include "toolkit/method_channel.h"
#include "toolkit/plugin_registrar.h"

namespace tavio {

// The sink and the target installed in the engine for every attached source; `context` is the
// Pipeline.
void FrameSink(void* context, int64_t textureId, const uint8_t* pixels, int32_t width, int32_t height,
               int32_t bytesPerRow, int32_t rotation);
uint8_t* FrameTarget(void* context, int64_t textureId, int32_t width, int32_t height, int32_t* bytesPerRow);

class TavioNativePlugin : public toolkit::Plugin {
 public:
  static constexpr const char* kChannelName = "tavio_native";

  // Creates the plug-in, makes it the handler of "tavio_native" and hands it to the registrar.
  static void RegisterWithRegistrar(toolkit::PluginRegistrar& registrar);

  explicit TavioNativePlugin(toolkit::PluginRegistrar& registrar);
  ~TavioNativePlugin() override;

  void HandleMethodCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);

  Pipeline& pipeline() { return *_pipeline; }

 private:
  bool resolveFrameTap();
  void removeFrameTap(int64_t id);
  void createPreviewTexture();

  toolkit::PluginRegistrar& _registrar;
  toolkit::TextureRegistry& _textures;
  std::unique_ptr<Pipeline> _pipeline;
  std::unique_ptr<TavioPreviewTexture> _preview;
  int64_t _previewId = -1;
  std::shared_ptr<std::atomic<bool>> _framePending;
  TavioSetFrameSinkFn _setSink = nullptr;
  TavioSetFrameTargetFn _setTarget = nullptr;  // optional: an engine without it has frames copied
  std::set<int64_t> _attached;
  toolkit::MethodChannel _channel;
};

}  // namespace tavio
