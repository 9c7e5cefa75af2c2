// One output frame of the pipeline (Process, ComposePip and Emit) at 1920 x 1080 in and
// 1280 x 720 out, beside the sum of the libyuv routines that do the same steps. Prints each
// median and the ratio of ours to the libyuv sum, and for the segmented frame the median and 99th
// percentile of single frames over all repetitions (a new pipeline's first frame apart). The work
// pool gets one worker fewer than the CPUs the process may run on, as on a machine of that many
// cores (run it under taskset to stand for a smaller machine).
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pipeline.h"
#include "pipeline_probe.h"
#include "bench_frame.h"
#include "tavio/image/image_ops.h"

namespace {

using bench::Frame;
using bench::kHeight;
using bench::kOutHeight;
using bench::kOutWidth;
using bench::kWidth;

void EveryOption(tavio::PipelineConfig& config) {
  tavio::Adjustments& a = config.adjust;
  a.brightness = 0.1f;
  a.contrast = 0.2f;
  a.saturation = 0.3f;
  a.exposure = 0.25f;
  a.gamma = 1.2f;
  a.temperature = 0.2f;
  a.tint = -0.1f;
  a.hue = 15;
  a.filter = 6;  // fade: matrix and offset
  a.filterStrength = 0.8f;
  a.sharpness = 0.6f;
  a.vignette = 0.7f;
}

void RunPipeline(benchmark::State& state, bool every_option) {
  tavio::Pipeline pipeline;
  tavio::PipelineProbe::StopWorker(pipeline);
  pipeline.Update([&](tavio::PipelineConfig& config) {
    config.width = kOutWidth;
    config.height = kOutHeight;
    if (every_option) EveryOption(config);
  });
  const tavio::PipelineConfig config = pipeline.config();
  const uint64_t version = pipeline.config_version();
  const tavio::Image& frame = Frame();
  for (auto _ : state) {
    tavio::PipelineProbe::ProcessAndEmit(pipeline, frame, config, version);
    benchmark::ClobberMemory();
  }
}

// Milliseconds of every segmented frame run, for its percentiles; a new pipeline's first frame
// (its buffers and the segmenter's thread made, the network's first run) apart.
std::vector<double> segmented_frames;
std::vector<double> first_segmented_frames;

// A whole 1080p output frame with person segmentation, the background blurred and beautify on.
void BM_Pipeline_Segmented1080p(benchmark::State& state) {
  tavio::Pipeline pipeline;
  tavio::PipelineProbe::StopWorker(pipeline);
  std::string error;
  if (!pipeline.LoadSegmenter(TAVIO_MODEL_DIR "/selfie_segmentation.tflite", &error))
    return state.SkipWithError(error.c_str());
  pipeline.Update([&](tavio::PipelineConfig& config) {
    config.width = kWidth;
    config.height = kHeight;
    config.backgroundMode = 1;  // blur
    config.beautify = 0.6f;
  });
  const tavio::PipelineConfig config = pipeline.config();
  const uint64_t version = pipeline.config_version();
  const tavio::Image& frame = Frame();
  bool first = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    tavio::PipelineProbe::ProcessAndEmit(pipeline, frame, config, version);
    benchmark::ClobberMemory();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    (first ? first_segmented_frames : segmented_frames).push_back(ms);
    first = false;
  }
}

void BM_Pipeline_Default(benchmark::State& state) { RunPipeline(state, false); }
void BM_Pipeline_EveryOption(benchmark::State& state) { RunPipeline(state, true); }

// libyuv for the same steps: an upright frame needs no orientation, crop and scale is ARGBScale,
// the preview is a copy of the output; the colour stage is a table and a matrix, libyuv has no
// sharpen so its 3 x 3 box blur stands in, and the vignette is a weight multiply.
void RunLibyuv(benchmark::State& state, bool every_option) {
  const tavio::Image& frame = Frame();
  std::vector<uint8_t> output(static_cast<size_t>(kOutWidth) * kOutHeight * 4);
  std::vector<uint8_t> preview(output.size());
  std::vector<uint8_t> scratch(output.size());
  std::vector<uint8_t> weights(output.size(), 200);
  std::vector<int32_t> cumsum(static_cast<size_t>(kOutWidth) * 4 * kOutHeight);
  tavio::PipelineConfig config;
  EveryOption(config);
  tavio::ColorProcessor colour;
  colour.Configure(config.adjust);
  std::vector<int8_t> matrix(16, 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) matrix[r * 4 + c] = static_cast<int8_t>(colour.matrix()[r][c] / 64);
  }
  matrix[15] = 64;
  std::vector<uint8_t> table(1024);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) table[i * 4 + c] = colour.tables()[c][i];
    table[i * 4 + 3] = static_cast<uint8_t>(i);
  }
  const int stride = kOutWidth * 4;
  for (auto _ : state) {
    libyuv::ARGBScale(frame.pixels.data(), kWidth * 4, kWidth, kHeight, output.data(), stride, kOutWidth, kOutHeight,
                      libyuv::kFilterBilinear);
    if (every_option) {
      libyuv::RGBColorTable(output.data(), stride, table.data(), 0, 0, kOutWidth, kOutHeight);
      libyuv::ARGBColorMatrix(output.data(), stride, output.data(), stride, matrix.data(), kOutWidth, kOutHeight);
      libyuv::ARGBBlur(output.data(), stride, scratch.data(), stride, cumsum.data(), stride, kOutWidth, kOutHeight,
                       1);
      libyuv::ARGBMultiply(scratch.data(), stride, weights.data(), stride, output.data(), stride, kOutWidth,
                           kOutHeight);
    }
    libyuv::ARGBCopy(output.data(), stride, preview.data(), stride, kOutWidth, kOutHeight);
    benchmark::DoNotOptimize(preview.data());
    benchmark::ClobberMemory();
  }
}

void BM_Libyuv_Default(benchmark::State& state) { RunLibyuv(state, false); }
void BM_Libyuv_EveryOption(benchmark::State& state) { RunLibyuv(state, true); }

#define PIPELINE_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true)
PIPELINE_BENCH(BM_Pipeline_Default);
PIPELINE_BENCH(BM_Libyuv_Default);
PIPELINE_BENCH(BM_Pipeline_EveryOption);
PIPELINE_BENCH(BM_Libyuv_EveryOption);
PIPELINE_BENCH(BM_Pipeline_Segmented1080p);

// Keeps the medians so that the ratios can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0) tavio::SetParallelWorkers(CPU_COUNT(&cpus) - 1);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("pool: %d worker(s) besides the calling thread\n", tavio::ParallelWorkers());
  for (const char* name : {"Default", "EveryOption"}) {
    const double ours = reporter.medians["BM_Pipeline_" + std::string(name)];
    const double libyuv = reporter.medians["BM_Libyuv_" + std::string(name)];
    if (ours > 0 && libyuv > 0) {
      std::printf("%-12s median %.3f ms, libyuv sum %.3f ms, ratio %.2f\n", name, ours, libyuv, ours / libyuv);
    }
  }
  if (!segmented_frames.empty()) {
    std::vector<double>& t = segmented_frames;
    std::sort(t.begin(), t.end());
    const auto at = [&](double q) {
      return t[std::min(t.size() - 1, static_cast<size_t>(q * static_cast<double>(t.size())))];
    };
    std::printf("Segmented1080p frames: %zu, median %.2f ms, p99 %.2f ms, max %.2f ms\n", t.size(), at(0.5), at(0.99),
                t.back());
    const std::vector<double>& f = first_segmented_frames;
    std::printf("Segmented1080p first frames of a pipeline: %zu, longest %.2f ms\n", f.size(),
                f.empty() ? 0.0 : *std::max_element(f.begin(), f.end()));
  }
  benchmark::Shutdown();
  return 0;
}
