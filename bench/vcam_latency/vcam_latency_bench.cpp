// From a phone frame's arrival at the pipeline's frame sink to its arrival at a native PipeWire
// reader of "Tavio Camera", at 720p with the default pipeline, and the same reader fed by a bare
// PipeWire node in this process (the reference: what PipeWire and the reader cost alone). Run
// inside the private camera stack by bench/vcam_latency_bench.sh, which alternates the two.
// Each reports the median, 99th percentile and maximum of 300 frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pipeline.h"
#include "reference_node.h"
#include "stream_reader.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int64_t kSource = 1;
constexpr uint32_t kWarmUpFrames = 30;
constexpr size_t kCounted = 300;

// The frame number is written into a 16 x 16 block at the top left (blue = low byte, green =
// high byte), which the default pipeline at the same size passes through unchanged.
// vcambench::ReadStamp reads it back.
void Stamp(std::vector<uint8_t>& pixels, uint32_t n) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
      p[0] = static_cast<uint8_t>(n & 0xFF);
      p[1] = static_cast<uint8_t>(n >> 8);
      p[2] = 0;
      p[3] = 255;
    }
  }
}

// Pushes numbered frames at 30 a second through `push` until 300 have reached `reader` after the
// first second (which warms the reader up), and reports their latencies.
void Measure(benchmark::State& state, vcambench::StreamReader& reader,
             const std::function<void(const std::vector<uint8_t>&)>& push) {
  std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 4);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 31 / 7);
  std::map<uint32_t, SteadyClock::time_point> sent;
  std::vector<double> latencies;
  auto next = SteadyClock::now();
  for (uint32_t n = 1; n <= kWarmUpFrames + 2 * kCounted && latencies.size() < kCounted; ++n) {
    Stamp(picture, n);
    sent[n] = SteadyClock::now();
    push(picture);
    next += 33ms;
    while (auto frame = reader.next(std::chrono::duration_cast<std::chrono::milliseconds>(next - SteadyClock::now()))) {
      if (const auto it = sent.find(frame->stamp); it != sent.end() && frame->stamp > kWarmUpFrames) {
        latencies.push_back(std::chrono::duration<double, std::milli>(frame->arrived - it->second).count());
        sent.erase(it);  // the pipeline repeats a stalled frame: count its first arrival only
      }
    }
  }
  if (latencies.empty()) return state.SkipWithError("no frame arrived");
  std::sort(latencies.begin(), latencies.end());
  state.counters["frames"] = static_cast<double>(latencies.size());
  state.counters["median_ms"] = latencies[latencies.size() / 2];
  state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  state.counters["max_ms"] = latencies.back();
}

void BM_FrameSinkToPipeWireReader720p(benchmark::State& state) {
  for (auto _ : state) {
    tavio::Pipeline pipeline;
    pipeline.Update([](tavio::PipelineConfig& config) {
      config.width = kWidth;
      config.height = kHeight;
    });
    pipeline.AttachSource(kSource);
    std::string error;
    if (!pipeline.StartVirtualCamera(&error)) return state.SkipWithError(error.c_str());
    vcambench::StreamReader reader("tavio-camera", kWidth, kHeight);
    if (!reader.start(&error)) return state.SkipWithError(error.c_str());
    Measure(state, reader, [&](const std::vector<uint8_t>& picture) {
      pipeline.OnFrame(kSource, picture.data(), kWidth, kHeight, kWidth * 4, 0);
    });
    reader.stop();
    pipeline.StopVirtualCamera();
  }
}
BENCHMARK(BM_FrameSinkToPipeWireReader720p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceNodeToPipeWireReader720p(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto node = vcambench::ReferenceNode::Create("tavio-latency-reference", kWidth, kHeight, &error);
    if (!node) return state.SkipWithError(error.c_str());
    vcambench::StreamReader reader("tavio-latency-reference", kWidth, kHeight);
    if (!reader.start(&error)) return state.SkipWithError(error.c_str());
    Measure(state, reader, [&](const std::vector<uint8_t>& picture) { node->Push(picture.data()); });
    reader.stop();
  }
}
BENCHMARK(BM_ReferenceNodeToPipeWireReader720p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
