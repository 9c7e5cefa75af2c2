// A stand-in for the WebRTC engine's native side: keeps the renderer-to-sink table that
// TavioSetFrameSink fills and lets a test deliver frames through it.
#include <map>
#include <mutex>
#include <utility>

#include "toolkit/frame_tap.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex lock;
std::map<int64_t, std::pair<FrameSinkFn, void*>> sinks;
int setCalls = 0;

}  // namespace

EXPORT void TavioSetFrameSink(int64_t textureId, FrameSinkFn sink, void* context) {
  std::lock_guard guard(lock);
  ++setCalls;
  if (sink == nullptr) {
    sinks.erase(textureId);
  } else {
    sinks[textureId] = {sink, context};
  }
}

// Delivers one frame to the sink of the renderer, as the engine would; false when none is installed.
EXPORT bool TestEngineDeliver(int64_t textureId, const uint8_t* pixels, int32_t width, int32_t height,
                              int32_t bytesPerRow, int32_t rotation) {
  std::pair<FrameSinkFn, void*> entry;
  {
    std::lock_guard guard(lock);
    auto found = sinks.find(textureId);
    if (found == sinks.end()) return false;
    entry = found->second;
  }
  entry.first(entry.second, textureId, pixels, width, height, bytesPerRow, rotation);
  return true;
}

EXPORT bool TestEngineHasSink(int64_t textureId) {
  std::lock_guard guard(lock);
  return sinks.count(textureId) > 0;
}

EXPORT int TestEngineSetCalls() {
  std::lock_guard guard(lock);
  return setCalls;
}
