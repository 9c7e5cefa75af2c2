// Feeds a pipeline source frames of random pixels (nothing flat for an encoder to save bits on;
// a few different frames in turn, so consecutive frames differ) through the frame tap, at a steady
// rate on a thread of its own, until it is destroyed.
#pragma once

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
    frames_.resize(kDistinctFrames);
    for (auto& frame : frames_) {
      frame.resize(static_cast<size_t>(width) * height * 4);
      for (auto& byte : frame) byte = static_cast<uint8_t>(rng());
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
