// Person segmentation per frame on 2 threads (OpenCV's DNN and the image pool): frames at each
// model's own size (the network alone), and phone-sized frames (with the downscale into the
// model's input).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <random>

#include "tavio/image/parallel_for.h"
#include "tavio/segmenter/segmenter.h"

namespace {

void BM_Segment(benchmark::State& state) {
  cv::setNumThreads(2);
  tavio::SetParallelWorkers(1);
  std::string error;
  const auto segmenter = tavio::CreateSegmenter(TAVIO_MODEL_DIR "/selfie_segmentation.tflite", &error);
  if (!segmenter) {
    state.SkipWithError(error.c_str());
    return;
  }
  tavio::Image frame;
  frame.Resize(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  std::mt19937 rng(42);
  for (auto& b : frame.pixels) b = static_cast<uint8_t>(rng());
  tavio::Gray mask;
  for (auto _ : state) {
    if (!segmenter->Run(frame, mask)) state.SkipWithError("segmentation failed");
    benchmark::DoNotOptimize(mask.pixels.data());
  }
  state.SetLabel(segmenter->name());
}

BENCHMARK(BM_Segment)->ArgNames({"width", "height"})->Args({256, 144})->Args({1280, 720})->Args({1920, 1080})
    ->Args({256, 256})->Args({720, 1280})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
