// libFuzzer target over the plug-in's method handler: a short sequence of channel calls with
// argument trees decoded from the input, frames pushed through the frame tap, and the worker's
// render step run by hand in between, so whatever a call stored is also drawn. Any sanitizer
// report is a finding.
//
// Left out: the calls that start processes, touch the system camera or write and read files
// (registerVirtualCamera, loadCameraDriver, startVirtualCamera, startRecording, snapshot,
// loadSegmenter).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pipeline_probe.h"
#include "tavio_native_plugin.h"
#include "toolkit/frame_tap.h"

namespace {

using toolkit::Value;

// The stand-in engine's renderer-to-sink table, found by the plug-in through dlsym.
std::mutex sinks_lock;
// TavioSetFrameSink fills this and Deliver reads it, both under sinks_lock. The pointer beside the
// sink is the context handed back to it with every frame.
std::map<int64_t, std::pair<FrameSinkFn, void*>> sinks;

// Plays the engine's part: hands one frame to the sink registered for the id. A frame for an id
// without a sink is dropped.
void Deliver(int64_t id, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t rotation) {
  std::pair<FrameSinkFn, void*> entry;
  {
    std::lock_guard guard(sinks_lock);
    auto found = sinks.find(id);
    if (found == sinks.end()) return;
    entry = found->second;
  }
  // The entry was copied, so the sink runs without sinks_lock. A sink that registers or removes
  // sinks would otherwise deadlock on the same mutex.
  entry.first(entry.second, id, pixels, width, height, pitch, rotation);
}

// Keeps the plug-in's handlers in memory so that the fuzz loop can call them directly, with no
// engine or message encoding in between.
class Messenger : public toolkit::Messenger {
 public:
  void setMethodCallHandler(const std::string& channel, toolkit::MethodCallHandler handler) override {
    handlers_[channel] = std::move(handler);
  }
  // Calls from the plug-in to the application side are answered at once, on the calling thread, as
  // if nobody listened there.
  void invokeMethod(const std::string&, toolkit::MethodCall, toolkit::ReplyHandler onReply) override {
    onReply(toolkit::MethodReply::noHandler());
  }
  // A channel without a handler yields an empty std::function, which throws when called. The
  // reference stays usable while the messenger lives, because map nodes do not move.
  const toolkit::MethodCallHandler& handler(const std::string& channel) { return handlers_[channel]; }

 private:
  std::map<std::string, toolkit::MethodCallHandler> handlers_;
};

// Hands out ids from 1 upwards and never reuses one, so a stale id cannot reach a newer texture.
// The providers are borrowed pointers and must be unregistered before they are destroyed.
class Textures : public toolkit::TextureRegistry {
 public:
  int64_t registerTexture(toolkit::PixelProvider* provider) override {
    providers_[next_] = provider;
    return next_++;
  }
  bool markTextureFrameAvailable(int64_t id) override {
    auto found = providers_.find(id);
    if (found == providers_.end()) return false;
    toolkit::PixelBuffer buffer;
    found->second->copyPixels(buffer);  // drawn at once, as a view would
    return true;
  }
  bool unregisterTexture(int64_t id) override { return providers_.erase(id) > 0; }

 private:
  std::map<int64_t, toolkit::PixelProvider*> providers_;
  int64_t next_ = 1;
};

// Owns the plug-in and stands for the main thread: posted tasks wait in tasks_ until RunPosted is
// called.
class Registrar : public toolkit::PluginRegistrar {
 public:
  // Plug-ins end last-registered first, while the messenger, the textures and the task queue still
  // exist for their destructors to use.
  ~Registrar() override {
    while (!plugins_.empty()) plugins_.pop_back();
    // Runs what was posted up to and during the plug-ins' destruction, so these tasks are executed
    // after the plug-ins are gone.
    RunPosted();
  }
  toolkit::Messenger& messenger() override { return messenger_; }
  toolkit::TextureRegistry& textures() override { return textures_; }
  // Tasks may come from other threads, hence the lock. Nothing runs here.
  void postToMainThread(std::function<void()> task) override {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  void addPlugin(std::unique_ptr<toolkit::Plugin> plugin) override { plugins_.push_back(std::move(plugin)); }

  void RunPosted() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard guard(lock_);
      // The queue is emptied under the lock and run without it, so a task may post another one.
      // That one waits for the next RunPosted.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }
  Messenger& fuzz_messenger() { return messenger_; }
  // Valid only after a plug-in was added, since back() on an empty vector is undefined.
  toolkit::Plugin& plugin() { return *plugins_.back(); }

 private:
  Messenger messenger_;
  Textures textures_;
  std::mutex lock_;
  std::vector<std::function<void()>> tasks_;
  std::vector<std::unique_ptr<toolkit::Plugin>> plugins_;
};

// Each method with the keys it reads at the top level of its arguments.
const std::vector<std::pair<std::string, std::vector<std::string>>> kMethods{
    {"attachSource", {"textureId"}},
    {"detachSource", {"textureId"}},
    {"setActiveSource", {"textureId"}},
    {"createPreviewTexture", {}},
    {"setPreviewEnabled", {"enabled"}},
    {"setPreviewMaxSide", {"maxSide"}},
    {"configure",
     {"width", "height", "fps", "rotation", "mirror", "flip", "crop", "fit", "adjust", "chroma", "beautify",
      "background", "autoFrame", "autoFramePadding", "lowLight", "pipSource", "pipRect"}},
    {"setOverlay", {"rgba", "width", "height", "x", "y", "opacity"}},
    {"setBackgroundImage", {"rgba", "width", "height"}},
    {"setPlaceholder", {"rgba", "width", "height"}},
    {"virtualCameraStatus", {}},
    {"stopVirtualCamera", {}},
    {"stopRecording", {}},
    {"stats", {}},
    {"noSuchMethod", {}}};

// Every key the handler and the "configure" reader look at, so that inputs reach them.
const std::vector<std::string> kKeys{
    "textureId", "enabled",  "maxSide",   "width",      "height",       "fps",         "rotation",
    "mirror",    "flip",     "crop",      "fit",        "adjust",       "chroma",      "beautify",
    "background", "autoFrame", "autoFramePadding", "lowLight", "pipSource", "pipRect",  "rgba",
    "x",         "y",        "opacity",   "brightness", "contrast",     "saturation",  "exposure",
    "gamma",     "temperature", "tint",   "hue",        "sharpness",    "vignette",    "filter",
    "filterStrength", "color", "threshold", "smoothness", "spill",      "mode",        "blur",
    "install",   "askAgain", "path"};

// Values at which range checks tend to break: 16384 equals kMaxBitmapSide and 16385 is the first
// side above it, while the type limits expose overflow in later arithmetic.
const std::vector<int64_t> kInts{0,  1,  -1, 2,  3,   4,  16, 64, 90,  180, 270, -90, 360, 1000, 7680, 4320, 16384,
                                 16385, 65536, std::numeric_limits<int32_t>::max(),
                                 std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int64_t>::min()};

// NaN fails ordinary comparisons, and 1e300 or an infinity fits no integer type, so converting one
// without a range check is undefined behaviour.
const std::vector<double> kDoubles{0.0, -0.0, 0.5, 1.0, -1.0, 0.27, 1.5, 2.0, 1e9, -1e9, 1e300, -1e300,
                                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};

// Declared ahead because maps and values contain each other: DecodeMap calls DecodeValue, which
// calls DecodeMap again.
Value DecodeValue(FuzzedDataProvider& data, int depth);
toolkit::Map DecodeMap(FuzzedDataProvider& data, int depth, const std::vector<std::string>& keys);

// Picks with equal weight between a listed integer, a listed double, any 64-bit integer and any
// finite double, so a numeric key meets both number types.
Value DecodeNumber(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return Value(kInts[data.ConsumeIntegralInRange<size_t>(0, kInts.size() - 1)]);
    case 1:
      return Value(kDoubles[data.ConsumeIntegralInRange<size_t>(0, kDoubles.size() - 1)]);
    case 2:
      return Value(data.ConsumeIntegral<int64_t>());
    default:
      return Value(data.ConsumeFloatingPoint<double>());
  }
}

toolkit::Bytes DecodeBytes(FuzzedDataProvider& data) {
  // Mostly whole pixels, filled from the input, sized by a small count of pixels.
  const size_t length = data.ConsumeBool() ? data.ConsumeIntegralInRange<size_t>(0, 4096) * 4
                                           : data.ConsumeIntegralInRange<size_t>(0, 64);
  // At most 4096 * 4 = 16384 bytes. The other branch gives 0 to 64 bytes, which need not be a
  // multiple of four.
  toolkit::Bytes bytes(length);
  const uint8_t fill = data.ConsumeIntegral<uint8_t>();
  // One input byte determines the whole buffer, so large pictures cost little input. A fill of 10
  // gives 10, 47, 84, 121 and wraps at 256.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(fill + i * 37);
  return bytes;
}

// A value of the type the handler expects under `key`, so that inputs get past the type checks.
Value DecodeTyped(FuzzedDataProvider& data, const std::string& key, int depth) {
  if (key == "rgba") return Value(DecodeBytes(data));
  // Nested settings draw on every known key, and the raised depth keeps the nesting finite.
  if (key == "adjust" || key == "chroma" || key == "background") return Value(DecodeMap(data, depth + 1, kKeys));
  if (key == "fit") return Value(data.PickValueInArray({"fill", "fit", "stretch", "zoom"}));
  if (key == "mirror" || key == "flip" || key == "enabled" || key == "autoFrame" || key == "lowLight") {
    return Value(data.ConsumeBool());
  }
  if (key == "crop" || key == "pipRect" || key == "color") {
    toolkit::List list;
    // The length varies, so a reader that takes a fixed number of entries also meets lists of
    // another length.
    const size_t count = data.ConsumeIntegralInRange<size_t>(3, 5);
    for (size_t i = 0; i < count; ++i) list.push_back(DecodeNumber(data));
    return Value(std::move(list));
  }
  return DecodeNumber(data);
}

// Keys mostly from `keys` (the method's own, or every known key), sometimes any text.
toolkit::Map DecodeMap(FuzzedDataProvider& data, int depth, const std::vector<std::string>& keys) {
  toolkit::Map map;
  const size_t count = data.ConsumeIntegralInRange<size_t>(0, 6);
  // Stops once the input is used up, because the provider then returns only fixed default values
  // and further entries would add nothing.
  for (size_t i = 0; i < count && data.remaining_bytes() > 0; ++i) {
    // Methods listed without keys still get arguments, drawn from all known keys.
    const std::vector<std::string>& from = keys.empty() ? kKeys : keys;
    // Seven times in eight a known key, otherwise text of up to 12 bytes.
    std::string key = data.ConsumeIntegralInRange<int>(0, 7) != 0
                          ? from[data.ConsumeIntegralInRange<size_t>(0, from.size() - 1)]
                          : data.ConsumeRandomLengthString(12);
    // Below depth 3 about half the values get the type their key expects. At depth 3 the value
    // comes from DecodeValue at depth 4, which yields no containers, so the recursion ends.
    Value value = depth < 3 && data.ConsumeBool() ? DecodeTyped(data, key, depth) : DecodeValue(data, depth + 1);
    map.set(std::move(key), std::move(value));
  }
  return map;
}

Value DecodeValue(FuzzedDataProvider& data, int depth) {
  // Cases 7 to 9, the byte buffers, lists and maps, are reachable only below depth 3; deeper
  // values are null, booleans, numbers or text.
  switch (data.ConsumeIntegralInRange<int>(0, depth < 3 ? 9 : 6)) {
    case 0:
      return Value();
    case 1:
      return Value(data.ConsumeBool());
    case 2:
      return Value(kInts[data.ConsumeIntegralInRange<size_t>(0, kInts.size() - 1)]);
    case 3:
      return Value(data.ConsumeIntegral<int64_t>());
    case 4:
      return Value(kDoubles[data.ConsumeIntegralInRange<size_t>(0, kDoubles.size() - 1)]);
    case 5:
      return Value(data.ConsumeFloatingPoint<double>());
    case 6:
      return Value(data.ConsumeRandomLengthString(16));
    case 7:
      return Value(DecodeBytes(data));
    case 8: {
      toolkit::List list;
      const size_t count = data.ConsumeIntegralInRange<size_t>(0, 5);
      for (size_t i = 0; i < count && data.remaining_bytes() > 0; ++i) list.push_back(DecodeValue(data, depth + 1));
      return Value(std::move(list));
    }
    default:
      // The depth is passed on unchanged because DecodeMap raises it for the values it holds.
      return Value(DecodeMap(data, depth, kKeys));
  }
}

// A frame as the engine delivers it: 0, 90, 180 or 270 degrees, rows possibly padded.
void SendFrame(FuzzedDataProvider& data) {
  // Ids are drawn from a small range so that frames often meet an attached source, yet sometimes
  // an unknown one.
  const int64_t id = data.ConsumeIntegralInRange<int64_t>(-1, 3);
  const int32_t width = data.ConsumeIntegralInRange<int32_t>(1, 48);
  const int32_t height = data.ConsumeIntegralInRange<int32_t>(1, 48);
  // Up to three spare pixels per row: a width of 10 gives a pitch of 40, 44, 48 or 52 bytes.
  const int32_t pitch = width * 4 + data.ConsumeIntegralInRange<int32_t>(0, 3) * 4;
  const int32_t rotation = 90 * data.ConsumeIntegralInRange<int32_t>(0, 3);
  const uint8_t seed = data.ConsumeIntegral<uint8_t>();
  // Sized to exactly pitch * height, so a read past the last row leaves the allocation, where
  // AddressSanitizer can see it.
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(seed * 7 + i * 13);
  Deliver(id, pixels.data(), width, height, pitch, rotation);
}

// Large outputs are left to the unit tests: rendering them would make each run slow.
constexpr int64_t kMaxRenderedPixels = 640 * 360;

}  // namespace

// C linkage and default visibility keep the plain name findable through dlsym. A null sink removes
// the entry, and a second sink for the same id replaces the first.
extern "C" __attribute__((visibility("default"))) void TavioSetFrameSink(int64_t textureId, FrameSinkFn sink,
                                                                         void* context) {
  std::lock_guard guard(sinks_lock);
  if (sink == nullptr) {
    sinks.erase(textureId);
  } else {
    sinks[textureId] = {sink, context};
  }
}

// Builds a fresh plug-in for each input, plays up to 24 steps on it and tears it down, so that no
// input depends on an earlier one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  {
    Registrar registrar;
    tavio::TavioNativePlugin::RegisterWithRegistrar(registrar);
    // The cast to a reference throws std::bad_cast if the registered plug-in is of another class,
    // which ends the run at once.
    tavio::Pipeline& pipeline = dynamic_cast<tavio::TavioNativePlugin&>(registrar.plugin()).pipeline();
    // Renders happen on this thread, between calls, so that every run is repeatable.
    tavio::PipelineProbe::StopWorker(pipeline);
    const toolkit::MethodCallHandler& handler =
        registrar.fuzz_messenger().handler(tavio::TavioNativePlugin::kChannelName);

    for (int step = 0; step < 24 && data.remaining_bytes() > 0; ++step) {
      // The two numbers past the method table are the other actions: with 15 methods, 0 to 14 make
      // a call, 15 sends a frame and 16 renders.
      const size_t op = data.ConsumeIntegralInRange<size_t>(0, kMethods.size() + 1);
      if (op < kMethods.size()) {
        const auto& [method, keys] = kMethods[op];
        // One call in eight gets an arbitrary value instead of a map, to reach the handler's check
        // of the argument type.
        Value arguments =
            data.ConsumeIntegralInRange<int>(0, 7) != 0 ? Value(DecodeMap(data, 0, keys)) : DecodeValue(data, 0);
        // The reply is discarded; only the effects of handling the call matter.
        handler(toolkit::MethodCall{method, std::move(arguments)},
                std::make_unique<toolkit::MethodResult>([](toolkit::MethodReply) {}));
      } else if (op == kMethods.size()) {
        SendFrame(data);
      } else {
        const tavio::PipelineConfig config = pipeline.config();
        // Widened before multiplying, because a configured width and height can overflow 32 bits.
        // 480 by 480 is exactly the limit of 230400 and is still rendered.
        if (static_cast<int64_t>(config.width) * config.height <= kMaxRenderedPixels) {
          tavio::PipelineProbe::RenderActive(pipeline);
        }
      }
      // Tasks posted during a step run before the next one, as they would between two calls on a
      // main thread.
      registrar.RunPosted();
    }
  }
  // Taken only after the block above has destroyed the plug-in, whose teardown may itself call
  // TavioSetFrameSink and need this lock. Clearing keeps leftover sinks, with dangling contexts,
  // out of the next input.
  std::lock_guard guard(sinks_lock);
  sinks.clear();
  return 0;
}
