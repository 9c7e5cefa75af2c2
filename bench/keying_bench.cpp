// Background and keying operations at 1920 x 1080 beside the nearest OpenCV routines, on the same
// thread count (the argument): ours runs the pool with that many threads including the caller,
// OpenCV gets cv::setNumThreads with the same count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_frame.h"
#include "tavio/image/image_ops.h"

namespace {

using bench::Frame;
using bench::kHeight;
using bench::kWidth;

// The pipeline's blurred background: factor 4, the effects panel's default blur 8.
constexpr int kFactor = 4;
constexpr int kRadius = 8;
constexpr tavio::ChromaKey kGreen{0, 255, 0, 0.18f, 0.08f, 0.5f};

void UseThreads(const benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  tavio::SetParallelWorkers(threads - 1);
  cv::setNumThreads(threads);
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
}

void BM_FastBlur_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image small, tmp, dst;
  for (auto _ : state) {
    tavio::FastBlur(Frame(), kFactor, kRadius, small, tmp, dst);
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  Finish(state);
}

// The same steps: area downscale, two box blurs of the same window, bilinear enlargement.
void BM_FastBlur_OpenCV(benchmark::State& state) {
  UseThreads(state);
  const cv::Mat src(kHeight, kWidth, CV_8UC4, const_cast<uint8_t*>(Frame().pixels.data()));
  cv::Mat small, tmp, dst;
  const cv::Size window(2 * kRadius + 1, 2 * kRadius + 1);
  for (auto _ : state) {
    cv::resize(src, small, cv::Size(kWidth / kFactor, kHeight / kFactor), 0, 0, cv::INTER_AREA);
    cv::blur(small, tmp, window, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(tmp, small, window, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::resize(small, dst, src.size(), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(dst.data);
  }
  Finish(state);
}

void BM_ChromaKeyMask_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image image;
  tavio::Gray mask;
  for (auto _ : state) {
    state.PauseTiming();
    image = Frame();  // spill suppression writes into the frame
    state.ResumeTiming();
    tavio::ChromaKeyMask(image, kGreen, mask);
    benchmark::DoNotOptimize(mask.pixels.data());
  }
  Finish(state);
}

// Chroma from cvtColor, the distance from the key and the smoothstep edge as matrix operations
// (no spill step).
void BM_ChromaKeyMask_OpenCV(benchmark::State& state) {
  UseThreads(state);
  const cv::Mat src(kHeight, kWidth, CV_8UC4, const_cast<uint8_t*>(Frame().pixels.data()));
  cv::Mat bgr, ycrcb, planes[3], cr, cb, dist, t, mask;
  const float key_cr = (0.5f * 0 - 0.418688f * 255 - 0.081312f * 0) / 255;
  const float key_cb = (0.5f * 0 - 0.168736f * 0 - 0.331264f * 255) / 255;
  for (auto _ : state) {
    cv::cvtColor(src, bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    cv::split(ycrcb, planes);
    planes[1].convertTo(cr, CV_32F, 1.0 / 255, -128.0 / 255 - key_cr);
    planes[2].convertTo(cb, CV_32F, 1.0 / 255, -128.0 / 255 - key_cb);
    cv::magnitude(cr, cb, dist);
    dist.convertTo(t, CV_32F, 1.0 / kGreen.smoothness, -kGreen.threshold / kGreen.smoothness);
    cv::min(cv::max(t, 0.0), 1.0, t);
    t = t.mul(t).mul(3 - 2 * t);
    t.convertTo(mask, CV_8U, 255);
    benchmark::DoNotOptimize(mask.data);
  }
  Finish(state);
}

#define TAVIO_BENCH(fn) \
  BENCHMARK(fn)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond)

TAVIO_BENCH(BM_FastBlur_Ours);
TAVIO_BENCH(BM_FastBlur_OpenCV);
TAVIO_BENCH(BM_ChromaKeyMask_Ours);
TAVIO_BENCH(BM_ChromaKeyMask_OpenCV);

}  // namespace

BENCHMARK_MAIN();
