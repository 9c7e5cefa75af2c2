// Frames, the stand-in engine and waiting helpers for the pipeline tests.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "pipeline.h"
#include "tavio_native_plugin.h"
#include "toolkit/frame_tap.h"

namespace testframes {

using Bgra = std::array<uint8_t, 4>;

// A frame of one colour (B, G, R, A), rows padded by `pad` bytes.
inline std::vector<uint8_t> Solid(int width, int height, Bgra colour, int pad = 0) {
  const int pitch = width * 4 + pad;
  std::vector<uint8_t> data(static_cast<size_t>(pitch) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) data[static_cast<size_t>(y) * pitch + x * 4 + c] = colour[c];
    }
  }
  return data;
}

inline Bgra PixelAt(const tavio::Image& image, int x, int y) {
  const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Sets the output size.
inline void SetSize(tavio::Pipeline& pipeline, int width, int height) {
  pipeline.Update([&](tavio::PipelineConfig& config) {
    config.width = width;
    config.height = height;
  });
}

// Polls until the predicate holds or a generous limit passes; says nothing about speed.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The stand-in WebRTC engine library: frames go through the plug-in's sink exactly as the real
// engine would deliver them.
struct Engine {
  TavioSetFrameSinkFn set = nullptr;
  bool (*deliver)(int64_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t) = nullptr;

  static Engine& Get() {
    static Engine engine = [] {
      Engine e;
      void* handle = dlopen(TAVIO_TEST_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) return e;
      e.set = reinterpret_cast<TavioSetFrameSinkFn>(dlsym(handle, "TavioSetFrameSink"));
      e.deliver = reinterpret_cast<decltype(e.deliver)>(dlsym(handle, "TestEngineDeliver"));
      return e;
    }();
    return engine;
  }

  // Attaches the source and installs the plug-in's sink for it, as "attachSource" does.
  void Attach(tavio::Pipeline& pipeline, int64_t id) {
    pipeline.AttachSource(id);
    set(id, tavio::FrameSink, &pipeline);
  }
  void Detach(tavio::Pipeline& pipeline, int64_t id) {
    set(id, nullptr, nullptr);
    pipeline.DetachSource(id);
  }
  bool Send(int64_t id, int width, int height, Bgra colour, int rotation = 0) {
    const int pad = 12;
    const std::vector<uint8_t> frame = Solid(width, height, colour, pad);
    return deliver(id, frame.data(), width, height, width * 4 + pad, rotation);
  }
};

// Counts preview frames and keeps a copy of the latest one.
class PreviewWatch {
 public:
  // The counter is shared with the callback: a copy of it may still run after this is gone.
  explicit PreviewWatch(tavio::Pipeline& pipeline) : pipeline_(pipeline) {
    pipeline_.SetPreviewCallback([frames = frames_] { frames->fetch_add(1); });
  }
  ~PreviewWatch() { pipeline_.SetPreviewCallback({}); }

  int frames() const { return frames_->load(); }
  tavio::Image Latest() const {
    tavio::Image copy;
    pipeline_.ReadPreview([&](const tavio::Image& preview) { copy = preview; });
    return copy;
  }
  // Waits until the latest preview satisfies the predicate.
  bool WaitUntil(const std::function<bool(const tavio::Image&)>& good) const {
    return WaitFor([&] {
      const tavio::Image latest = Latest();
      return latest.width > 0 && good(latest);
    });
  }

 private:
  tavio::Pipeline& pipeline_;
  std::shared_ptr<std::atomic<int>> frames_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace testframes
