#include "frame_tap.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "toolkit/frame_tap.h"

namespace lumacast::frame_tap {

namespace {

struct Entry {
  FrameSinkFn sink = nullptr;
  void* sinkContext = nullptr;
  FrameTargetFn target = nullptr;
  void* targetContext = nullptr;
};

// Created on first use, so it is ready even for a call made during static initialisation.
std::mutex& tableLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::int64_t, Entry>& table() {
  static std::map<std::int64_t, Entry> entries;
  return entries;
}

}  // namespace

bool deliver(std::int64_t textureId, std::int32_t width, std::int32_t height, std::int32_t rotation,
             const WriteBgra& write) {
  std::lock_guard guard(tableLock());
  const auto found = table().find(textureId);
  if (found == table().end() || !found->second.sink) return false;
  const Entry& entry = found->second;
  std::int32_t bytesPerRow = 0;
  std::uint8_t* pixels =
      entry.target ? entry.target(entry.targetContext, textureId, width, height, &bytesPerRow) : nullptr;
  if (!pixels || bytesPerRow < width * 4) {
    // Kept from frame to frame: the sink copies it during the call.
    thread_local std::vector<std::uint8_t> own;
    bytesPerRow = width * 4;
    own.resize(static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(height));
    pixels = own.data();
  }
  write(pixels, bytesPerRow);
  entry.sink(entry.sinkContext, textureId, pixels, width, height, bytesPerRow, rotation);
  return true;
}

}  // namespace lumacast::frame_tap

namespace {

// Sets one of a texture's two callbacks with its context; an entry left with neither goes.
template <typename Fn>
void setCallback(std::int64_t textureId, Fn lumacast::frame_tap::Entry::*slot,
                 void* lumacast::frame_tap::Entry::*contextSlot, Fn fn, void* context) {
  using namespace lumacast::frame_tap;
  std::lock_guard guard(tableLock());
  Entry& entry = table()[textureId];
  entry.*slot = fn;
  entry.*contextSlot = fn ? context : nullptr;
  if (!entry.sink && !entry.target) table().erase(textureId);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void TavioSetFrameSink(int64_t textureId, FrameSinkFn sink,
                                                                         void* context) {
  using lumacast::frame_tap::Entry;
  setCallback(textureId, &Entry::sink, &Entry::sinkContext, sink, context);
}

extern "C" __attribute__((visibility("default"))) void TavioSetFrameTarget(int64_t textureId, FrameTargetFn target,
                                                                           void* context) {
  using lumacast::frame_tap::Entry;
  setCallback(textureId, &Entry::target, &Entry::targetContext, target, context);
}
