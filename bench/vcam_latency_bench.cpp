// From a phone frame's arrival at the pipeline's frame sink to its arrival at a pipewiresrc
// reader of "Tavio Camera", at 720p with the default pipeline, run inside the private camera
// stack: bench/vcam_latency_bench.sh [build dir]. Reports the median and 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frame_reader.h"
#include "pipeline.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int64_t kSource = 1;

// The frame number is written into a 16 x 16 block at the top left (blue = low byte, green =
// high byte), which the default pipeline at the same size passes through unchanged.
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

uint32_t ReadStamp(const tavio::camera::testing::GstFrameReader::Frame& frame) {
  const uint8_t* p = tavio::camera::testing::at(frame, kWidth, 8, 8);
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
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
    tavio::camera::testing::GstFrameReader reader("tavio-camera", kWidth, kHeight);
    if (!reader.start(&error)) return state.SkipWithError(error.c_str());

    std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 31 / 7);
    std::map<uint32_t, SteadyClock::time_point> sent;
    std::vector<double> latencies;
    // 30 frames a second; the first second warms the reader up and is not counted.
    auto next = SteadyClock::now();
    for (uint32_t n = 1; n <= 30 + 300 && latencies.size() < 300; ++n) {
      Stamp(picture, n);
      sent[n] = SteadyClock::now();
      pipeline.OnFrame(kSource, picture.data(), kWidth, kHeight, kWidth * 4, 0);
      next += 33ms;
      while (auto frame = reader.next(std::chrono::duration_cast<std::chrono::milliseconds>(next - SteadyClock::now()))) {
        const uint32_t got = ReadStamp(*frame);
        if (const auto it = sent.find(got); it != sent.end() && got > 30) {
          latencies.push_back(std::chrono::duration<double, std::milli>(frame->arrived - it->second).count());
          sent.erase(it);  // the pipeline repeats a stalled frame: count its first arrival only
        }
      }
    }
    pipeline.StopVirtualCamera();
    if (latencies.empty()) return state.SkipWithError("no frame arrived");
    std::sort(latencies.begin(), latencies.end());
    state.counters["frames"] = static_cast<double>(latencies.size());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["max_ms"] = latencies.back();
  }
}
BENCHMARK(BM_FrameSinkToPipeWireReader720p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
