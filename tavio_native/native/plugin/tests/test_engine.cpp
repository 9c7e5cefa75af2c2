// A stand-in for the WebRTC engine's native side: keeps the renderer-to-sink and -target tables
// that TavioSetFrameSink and TavioSetFrameTarget fill and lets a test deliver frames through them.
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "toolkit/frame_tap.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex lock;
std::map<int64_t, std::pair<FrameSinkFn, void*>> sinks;
std::map<int64_t, std::pair<FrameTargetFn, void*>> targets;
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

EXPORT void TavioSetFrameTarget(int64_t textureId, FrameTargetFn target, void* context) {
  std::lock_guard guard(lock);
  if (target == nullptr) {
    targets.erase(textureId);
  } else {
    targets[textureId] = {target, context};
  }
}

EXPORT bool TestEngineHasTarget(int64_t textureId) {
  std::lock_guard guard(lock);
  return targets.count(textureId) > 0;
}

// Delivers one opaque frame of `value` bytes as the engine does with a target: written into the
// memory the target gives, else into memory of its own, then handed to the sink. The memory the
// frame was written to; null when no sink is installed.
EXPORT const uint8_t* TestEngineDeliverWritten(int64_t textureId, int32_t width, int32_t height, uint8_t value) {
  std::lock_guard guard(lock);
  auto sink = sinks.find(textureId);
  if (sink == sinks.end()) return nullptr;
  auto target = targets.find(textureId);
  int32_t bytesPerRow = 0;
  uint8_t* pixels = target == targets.end()
                        ? nullptr
                        : target->second.first(target->second.second, textureId, width, height, &bytesPerRow);
  static std::vector<uint8_t> own;
  if (pixels == nullptr) {
    bytesPerRow = width * 4;
    own.assign(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height), 0);
    pixels = own.data();
  }
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = pixels + static_cast<size_t>(row) * static_cast<size_t>(bytesPerRow) + static_cast<size_t>(x) * 4;
      px[0] = px[1] = px[2] = value;
      px[3] = 255;
    }
  }
  sink->second.first(sink->second.second, textureId, pixels, width, height, bytesPerRow, 0);
  return pixels;
}
