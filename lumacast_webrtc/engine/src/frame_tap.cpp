/*
 * Keeps one callback and its context for each texture id and passes frames to it. Installing,
 * removing and delivering share one mutex, so a sink must not call TavioSetFrameSink itself: the
 * lock isn't recursive.
 */
#include "frame_tap.h"

#include <map>
#include <mutex>
#include <utility>

#include "toolkit/frame_tap.h"

namespace lumacast::frame_tap {

namespace {

// Created on first use, so it is ready even for a call made during static initialisation.
std::mutex& tableLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::int64_t, std::pair<FrameSinkFn, void*>>& table() {
  static std::map<std::int64_t, std::pair<FrameSinkFn, void*>> sinks;
  return sinks;
}

}  // namespace

void deliver(std::int64_t textureId, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
             std::int32_t bytesPerRow, std::int32_t rotation) {
  std::lock_guard guard(tableLock());
  const auto found = table().find(textureId);
  if (found == table().end()) return;
  found->second.first(found->second.second, textureId, pixels, width, height, bytesPerRow, rotation);
}

}  // namespace lumacast::frame_tap

extern "C" __attribute__((visibility("default"))) void TavioSetFrameSink(int64_t textureId, FrameSinkFn sink,
                                                                         void* context) {
  using namespace lumacast::frame_tap;
  std::lock_guard guard(tableLock());
  if (sink) {
    // Replaces the previous sink and context together.
    table()[textureId] = {sink, context};
  } else {
    table().erase(textureId);
  }
}
