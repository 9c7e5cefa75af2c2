// Feeds a pipeline source frames of random pixels through the frame tap, at a steady rate on a
// thread of its own, until it is destroyed. The frames are one random picture with a little fresh
// noise on top, a few variants in turn: nothing flat for an encoder to save bits on, and yet each
// frame is close enough to the last that the encoder predicts it instead of starting a new scene
// with a key frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "pipeline.h"

namespace testframes {

class NoiseFeeder {
 public:
  NoiseFeeder(tavio::Pipeline& pipeline, int64_t id, int width, int height, int fps = 30)
      : pipeline_(pipeline), id_(id), width_(width), height_(height), period_(std::chrono::microseconds(1000000 / fps)) {
    std::mt19937 rng(7);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    for (auto& byte : picture) byte = static_cast<uint8_t>(rng());
    frames_.resize(kDistinctFrames);
    for (auto& frame : frames_) {
      frame.resize(picture.size());
      for (size_t i = 0; i < picture.size(); ++i) {
        frame[i] = static_cast<uint8_t>(std::clamp(picture[i] + static_cast<int>(rng() % 17) - 8, 0, 255));
      }
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~NoiseFeeder() {
    quit_.store(true);
    thread_.join();
  }
  NoiseFeeder(const NoiseFeeder&) = delete;
  NoiseFeeder& operator=(const NoiseFeeder&) = delete;

  int64_t sent() const { return sent_.load(); }

 private:
  static constexpr int kDistinctFrames = 8;

  void Run() {
    auto next = std::chrono::steady_clock::now();
    for (int64_t n = 0; !quit_.load(); ++n) {
      const std::vector<uint8_t>& frame = frames_[static_cast<size_t>(n % kDistinctFrames)];
      pipeline_.OnFrame(id_, frame.data(), width_, height_, width_ * 4, 0);
      sent_.fetch_add(1);
      next += period_;
      std::this_thread::sleep_until(next);
    }
  }

  tavio::Pipeline& pipeline_;
  const int64_t id_;
  const int width_, height_;
  const std::chrono::microseconds period_;
  std::vector<std::vector<uint8_t>> frames_;
  std::atomic<bool> quit_{false};
  std::atomic<int64_t> sent_{0};
  std::thread thread_;
};

}  // namespace testframes
