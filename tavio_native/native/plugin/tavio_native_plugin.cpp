/*
 * Connects the app's method channel to the pipeline and the pipeline to the WebRTC engine. Each
 * call is matched by name in HandleMethodCall and answered at once, except stopRecording and
 * snapshot, whose replies are posted back to the main thread when the work ends. Frames bypass the
 * channel: attachSource gives the engine a raw Pipeline pointer, and the engine then calls
 * FrameSink and FrameTarget directly. The taps must therefore be removed before the pipeline is
 * destroyed, which sets the order of the destructor.
 */
#include "tavio_native_plugin.h"

#include <dlfcn.h>

#include <functional>
#include <string>
#include <utility>

#include "channel_args.h"
#include "configure_map.h"

namespace tavio {

using toolkit::Map;
using toolkit::Value;

// The context is the pointer that attachSource installed, so the Pipeline must live for as long as
// the engine holds this sink.
void FrameSink(void* context, int64_t textureId, const uint8_t* pixels, int32_t width, int32_t height,
               int32_t bytesPerRow, int32_t rotation) {
  static_cast<Pipeline*>(context)->OnFrame(textureId, pixels, width, height, bytesPerRow, rotation);
}

uint8_t* FrameTarget(void* context, int64_t textureId, int32_t width, int32_t height, int32_t* bytesPerRow) {
  return static_cast<Pipeline*>(context)->FrameTarget(textureId, width, height, bytesPerRow);
}

void TavioNativePlugin::RegisterWithRegistrar(toolkit::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<TavioNativePlugin>(registrar));
}

TavioNativePlugin::TavioNativePlugin(toolkit::PluginRegistrar& registrar)
    : _registrar(registrar),
      _textures(registrar.textures()),
      _pipeline(std::make_unique<Pipeline>(
          [&registrar](std::function<void()> task) { registrar.postToMainThread(std::move(task)); })),
      _framePending(std::make_shared<std::atomic<bool>>(false)),
      _channel(registrar.messenger(), kChannelName) {
  // Installed in the constructor body, when the members that the handler reaches through `this`
  // are all built.
  _channel.setMethodCallHandler([this](const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
    HandleMethodCall(call, std::move(result));
  });
}

// Undoes the setup from the outside in: first no new calls, then no frames from the engine, then
// no preview notifications. The texture is unregistered before its object is freed, since the
// registry was given a bare pointer, and the pipeline goes last because the texture was built on
// it.
TavioNativePlugin::~TavioNativePlugin() {
  _channel.setMethodCallHandler(nullptr);
  for (int64_t id : _attached) removeFrameTap(id);
  _pipeline->SetPreviewCallback({});
  if (_previewId >= 0) _textures.unregisterTexture(_previewId);
  _preview.reset();
  _pipeline.reset();
}

// True once the engine's sink setter is known. The target setter is looked up only at that moment
// and may stay null, so its users check it separately.
bool TavioNativePlugin::resolveFrameTap() {
  if (_setSink != nullptr) return true;
  // Looked up again on every call until found: the engine may be loaded after the plug-in.
  _setSink = reinterpret_cast<TavioSetFrameSinkFn>(dlsym(RTLD_DEFAULT, "TavioSetFrameSink"));
  if (_setSink != nullptr) {
    _setTarget = reinterpret_cast<TavioSetFrameTargetFn>(dlsym(RTLD_DEFAULT, "TavioSetFrameTarget"));
  }
  return _setSink != nullptr;
}

// Clears the hooks in the reverse of the order in which attachSource sets them. Does nothing when
// the engine was never found, so it can be called for an id that was not attached.
void TavioNativePlugin::removeFrameTap(int64_t id) {
  if (_setTarget != nullptr) _setTarget(id, nullptr, nullptr);
  if (_setSink != nullptr) _setSink(id, nullptr, nullptr);
}

// The texture is made on the first call only; later calls keep the same id and just switch the
// preview on again.
void TavioNativePlugin::createPreviewTexture() {
  if (_previewId < 0) {
    _preview = std::make_unique<TavioPreviewTexture>(*_pipeline);
    _previewId = _textures.registerTexture(_preview.get());
    // At most one notification is queued at a time, however fast preview frames come.
    _pipeline->SetPreviewCallback(
        [pending = _framePending, textures = &_textures, registrar = &_registrar, id = _previewId] {
          // If three frames arrive before the main thread gets to run, the first posts a task and
          // the other two return here. The flag is shared by pointer, so a task still queued when
          // the plug-in is destroyed can use it.
          if (pending->exchange(true)) return;
          registrar->postToMainThread([pending, textures, id] {
            // Cleared before the texture is marked: a frame arriving in between then posts a
            // notification of its own instead of being dropped.
            pending->store(false);
            textures->markTextureFrameAvailable(id);
          });
        });
  }
  _pipeline->SetPreviewEnabled(true);
}

void TavioNativePlugin::HandleMethodCall(const toolkit::MethodCall& call,
                                         std::unique_ptr<toolkit::MethodResult> result) {
  static const Map kNoArguments;
  // Missing or non-map arguments count as an empty map, so the lookups below find nothing and use
  // their defaults.
  const Map& args = call.arguments.isMap() ? call.arguments.asMap() : kNoArguments;
  const std::string& method = call.method;

  if (method == "attachSource") {
    const Value* raw = args.find("textureId");
    int64_t id = -1;
    // A missing, non-numeric or negative id, or an engine without the sink setter, is answered
    // with false rather than an error. The setter is looked up only for a valid id.
    if (raw == nullptr || !NumberToInt64(*raw, &id) || id < 0 || !resolveFrameTap()) {
      result->success(false);
      return;
    }
    // The source exists before the sink is installed, because the engine may deliver a frame from
    // its own thread straight away.
    _pipeline->AttachSource(id);
    _setSink(id, FrameSink, _pipeline.get());
    if (_setTarget != nullptr) _setTarget(id, FrameTarget, _pipeline.get());
    // Remembered for the destructor; attaching the same id twice leaves one entry.
    _attached.insert(id);
    result->success(true);
  } else if (method == "detachSource") {
    const int64_t id = GetInt(args, "textureId", -1);
    // The taps go before the source, the reverse of attachSource.
    removeFrameTap(id);
    _attached.erase(id);
    _pipeline->DetachSource(id);
    result->success();
  } else if (method == "setActiveSource") {
    _pipeline->SetActiveSource(GetInt(args, "textureId", -1));
    result->success();
  } else if (method == "createPreviewTexture") {
    createPreviewTexture();
    result->success(_previewId);
  } else if (method == "setPreviewEnabled") {
    _pipeline->SetPreviewEnabled(GetBool(args, "enabled", true));
    result->success();
  } else if (method == "setPreviewMaxSide") {
    _pipeline->SetPreviewMaxSide(GetInt(args, "maxSide", 0));
    result->success();
  } else if (method == "configure") {
    // The lambda borrows `args`, so it has to run before this call returns.
    _pipeline->Update([&](PipelineConfig& config) { MergeConfigureMap(args, config); });
    result->success();
  } else if (method == "setOverlay") {
    _pipeline->SetOverlay(ParseOverlay(args));
    result->success();
  } else if (method == "setBackgroundImage") {
    const Bitmap image = ParseBitmap(args);
    _pipeline->SetBackgroundImage(image.rgba, image.width, image.height);
    result->success();
  } else if (method == "setPlaceholder") {
    const Bitmap image = ParseBitmap(args);
    _pipeline->SetPlaceholder(image.rgba, image.width, image.height);
    result->success();
  } else if (method == "virtualCameraStatus") {
    const VirtualCameraStatus status = _pipeline->virtual_camera_status();
    Map reply;
    reply.set("loaded", status.loaded);
    reply.set("registered", status.registered);
    reply.set("running", status.running);
    // Reported as connected only while running, whatever the status itself says.
    reply.set("connected", status.running && status.connected);
    reply.set("dllPath", status.extension_path);
    // A registered camera is never shown as awaiting approval.
    reply.set("awaitingApproval", !status.registered && status.awaiting_approval);
    reply.set("error", status.error);
    result->success(std::move(reply));
  } else if (method == "registerVirtualCamera") {
    result->success(_pipeline->RegisterVirtualCamera(GetBool(args, "install", true)));
  } else if (method == "loadCameraDriver") {
    // The reply is a number, not a flag: the camera driver tests expect 0 when the labelled device
    // exists, 1 while the prompt is up and -3 after a refusal.
    result->success(_pipeline->RequestCameraDriver(GetBool(args, "askAgain", false)));
  } else if (method == "startVirtualCamera") {
    std::string error;
    if (_pipeline->StartVirtualCamera(&error)) {
      result->success(true);
    } else {
      result->error("vcam", error);
    }
  } else if (method == "stopVirtualCamera") {
    _pipeline->StopVirtualCamera();
    result->success();
  } else if (method == "startRecording") {
    const RecordOptions options = ParseRecordOptions(args);
    if (options.path.empty()) {
      result->error("record", "path is required");
      return;
    }
    std::string error;
    if (_pipeline->StartRecording(options, &error)) {
      result->success(true);
    } else {
      result->error("record", error);
    }
  } else if (method == "stopRecording") {
    // Answered once the movie is complete under its name, which can take a while (the rewrite).
    std::shared_ptr<toolkit::MethodResult> pending(std::move(result));
    // The result is held by a shared_ptr because a std::function needs a copyable callable, which
    // a lambda owning a unique_ptr is not.
    _pipeline->StopRecording([pending, registrar = &_registrar] {
      registrar->postToMainThread([pending] { pending->success(); });
    });
  } else if (method == "snapshot") {
    // Encoding takes a while: it runs off the main thread and the answer comes back to it.
    std::shared_ptr<toolkit::MethodResult> pending(std::move(result));
    _pipeline->SnapshotAsync(GetString(args, "path"), [pending, registrar = &_registrar](bool ok,
                                                                                        const std::string& error) {
      // `ok` and `error` are copied into the task, since the reference to the error text need not
      // outlive the callback.
      registrar->postToMainThread([pending, ok, error] {
        if (ok) {
          pending->success(true);
        } else {
          pending->error("snapshot", error);
        }
      });
    });
  } else if (method == "loadSegmenter") {
    std::string error;
    if (_pipeline->LoadSegmenter(GetString(args, "path"), &error)) {
      result->success(true);
    } else {
      result->error("segmenter", error);
    }
  } else if (method == "stats") {
    const PipelineStats stats = _pipeline->stats();
    // Looks for the engine again, so "frameTap" can turn true before any source is attached.
    const bool frameTap = resolveFrameTap();
    Map reply;
    reply.set("inFps", stats.in_fps);
    reply.set("outFps", stats.out_fps);
    reply.set("processMs", stats.process_ms);
    reply.set("sourceWidth", stats.source_width);
    reply.set("sourceHeight", stats.source_height);
    reply.set("vcamRunning", stats.vcam_running);
    reply.set("vcamConnected", stats.vcam_connected);
    reply.set("recording", stats.recording);
    reply.set("recordSeconds", stats.record_seconds);
    reply.set("segmenter", stats.segmenter);
    reply.set("activeSource", stats.active_source);
    reply.set("frameTap", frameTap);
    result->success(std::move(reply));
  } else {
    result->notImplemented();
  }
}

}  // namespace tavio
