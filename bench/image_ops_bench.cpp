// Image operations at 1920 x 1080 beside the nearest library routine, on the same thread count.
// The argument is the thread count: ours runs the pool with that many threads including the
// caller; OpenCV gets cv::setNumThreads with the same count; libyuv is single-threaded only.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench_frame.h"
#include "tavio/image/image_ops.h"

namespace {

using bench::Frame;
using bench::kHeight;
using bench::kOutHeight;
using bench::kOutWidth;
using bench::kWidth;

// Used by both sharpen cases, so the OpenCV kernel is built from the same strength that ours is
// given.
constexpr float kSharpness = 0.6f;
constexpr float kVignette = 0.7f;
// Passed only to our ApplyGain. The library cases use a fixed falling table instead, as a table
// lookup does the same work whatever its entries hold.
constexpr float kGain = 1.8f;

// The calling thread takes a share of the work, so the pool gets one worker fewer: an argument of
// 1 means 0 workers, 2 means 1. Both settings outlive the benchmark that made them, so each
// threaded case calls this before its timed loop.
void UseThreads(const benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  tavio::SetParallelWorkers(threads - 1);
  cv::setNumThreads(threads);
}

// The Mat borrows the image's pixels without copying, so the image must outlive it and must not be
// resized meanwhile. No step is passed, so OpenCV takes the rows as packed, width * 4 bytes each.
// Rows come before columns, hence height first.
cv::Mat Wrap(tavio::Image& img) { return cv::Mat(img.height, img.width, CV_8UC4, img.pixels.data()); }

// Counts input pixels, 1920 * 1080 = 2,073,600 per iteration, even where the output is smaller, so
// rates compare across cases. Call it after the loop, when the iteration count is final.
void Finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
}

// --- Orient, 90 degrees ---

void BM_Orient90_Ours(benchmark::State& state) {
  UseThreads(state);
  const tavio::Image& src = Frame();
  tavio::Image out;
  for (auto _ : state) {
    tavio::Orient(src.pixels.data(), kWidth, kHeight, kWidth * 4, 90, false, false, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  Finish(state);
}

void BM_Orient90_Libyuv(benchmark::State& state) {
  const tavio::Image& src = Frame();
  // A quarter turn swaps the sides but keeps the pixel count, so the source's byte size fits the
  // result.
  std::vector<uint8_t> out(src.pixels.size());
  for (auto _ : state) {
    // The size arguments describe the source. The turned picture is kHeight pixels wide, so its
    // stride is 1080 * 4 = 4320 bytes.
    libyuv::ARGBRotate(src.pixels.data(), kWidth * 4, out.data(), kHeight * 4, kWidth, kHeight,
                       libyuv::kRotate90);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}

void BM_Orient90_OpenCV(benchmark::State& state) {
  UseThreads(state);
  tavio::Image src = Frame();
  cv::Mat in = Wrap(src), out;
  for (auto _ : state) {
    // The first call allocates out; later ones find the same size and type and reuse it.
    cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE);
    benchmark::DoNotOptimize(out.data);
  }
  Finish(state);
}

// --- CropScale, fill to 1280 x 720 ---

void BM_CropScale_Ours(benchmark::State& state) {
  UseThreads(state);
  const tavio::Image& src = Frame();
  tavio::Image out;
  // CropScale is passed no target size, so out must have its dimensions before the loop. Input and
  // output are both 16:9, a factor of 1.5 each way, so fill has no excess to cut off on account of
  // the shape.
  out.Resize(kOutWidth, kOutHeight);
  for (auto _ : state) {
    tavio::CropScale(src, tavio::NormRect{}, tavio::FitMode::fill, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  Finish(state);
}

void BM_CropScale_Libyuv(benchmark::State& state) {
  const tavio::Image& src = Frame();
  std::vector<uint8_t> out(static_cast<size_t>(kOutWidth) * kOutHeight * 4);
  for (auto _ : state) {
    libyuv::ARGBScale(src.pixels.data(), kWidth * 4, kWidth, kHeight, out.data(), kOutWidth * 4,
                      kOutWidth, kOutHeight, libyuv::kFilterBilinear);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state);
}

void BM_CropScale_OpenCV(benchmark::State& state) {
  UseThreads(state);
  tavio::Image src = Frame();
  cv::Mat in = Wrap(src), out(kOutHeight, kOutWidth, CV_8UC4);
  for (auto _ : state) {
    // The zero scale factors make OpenCV derive them from out's size, which is why out is
    // allocated beforehand.
    cv::resize(in, out, out.size(), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(out.data);
  }
  Finish(state);
}

// --- ColorProcessor::Apply: look 2 (sepia) alone, and with contrast so the tables act too ---

tavio::Adjustments Look(bool with_tables) {
  tavio::Adjustments adj;
  adj.filter = 2;
  adj.filterStrength = 0.8f;
  if (with_tables) adj.contrast = 0.3f;
  return adj;
}

void BM_ColorLook_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  tavio::ColorProcessor proc;
  // Configured once outside the loop, so only the per-frame work is timed.
  proc.Configure(Look(false));
  for (auto _ : state) {
    proc.Apply(img);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

void BM_ColorLookAndTables_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  tavio::ColorProcessor proc;
  proc.Configure(Look(true));
  for (auto _ : state) {
    proc.Apply(img);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

// libyuv's matrix is in units of 1/64 with B, G, R, A rows.
std::vector<int8_t> LibyuvMatrix(const tavio::ColorProcessor& proc) {
  std::vector<int8_t> m(16, 0);
  // The processor's coefficients have 4096 as 1.0, so dividing by 64 gives libyuv's scale: 4096
  // becomes 64 and 2048 becomes 32. The fraction is dropped, and a result must fit int8_t, which
  // limits coefficients to below 2.0.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r * 4 + c] = static_cast<int8_t>(proc.matrix()[r][c] / 64);
  // Alpha gets a weight of 1.0 from itself and nothing from the colours, so it passes through
  // unchanged.
  m[15] = 64;
  return m;
}

std::vector<uint8_t> LibyuvTables(const tavio::ColorProcessor& proc) {
  std::vector<uint8_t> t(1024);
  for (int i = 0; i < 256; ++i) {
    // The three separate tables are interleaved as libyuv expects, four bytes per level in B, G,
    // R, A order: level 10 occupies bytes 40 to 43.
    t[i * 4 + 0] = proc.tables()[0][i];
    t[i * 4 + 1] = proc.tables()[1][i];
    t[i * 4 + 2] = proc.tables()[2][i];
    t[i * 4 + 3] = static_cast<uint8_t>(i);
  }
  return t;
}

void BM_ColorLook_Libyuv(benchmark::State& state) {
  tavio::Image img = Frame();
  tavio::ColorProcessor proc;
  proc.Configure(Look(false));
  const std::vector<int8_t> m = LibyuvMatrix(proc);
  for (auto _ : state) {
    libyuv::ARGBColorMatrix(img.pixels.data(), kWidth * 4, img.pixels.data(), kWidth * 4, m.data(),
                            kWidth, kHeight);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

void BM_ColorLookAndTables_Libyuv(benchmark::State& state) {
  tavio::Image img = Frame();
  tavio::ColorProcessor proc;
  proc.Configure(Look(true));
  const std::vector<int8_t> m = LibyuvMatrix(proc);
  const std::vector<uint8_t> t = LibyuvTables(proc);
  for (auto _ : state) {
    // The table runs first and the matrix works on its result, the same order as in the OpenCV
    // case; swapping them would give different colours.
    libyuv::RGBColorTable(img.pixels.data(), kWidth * 4, t.data(), 0, 0, kWidth, kHeight);
    libyuv::ARGBColorMatrix(img.pixels.data(), kWidth * 4, img.pixels.data(), kWidth * 4, m.data(),
                            kWidth, kHeight);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

void BM_ColorLookAndTables_OpenCV(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  tavio::ColorProcessor proc;
  proc.Configure(Look(true));
  // One four-channel row lets cv::LUT use a separate table for each channel; the alpha entries map
  // each level to itself.
  cv::Mat lut(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i)
    lut.at<cv::Vec4b>(0, i) = {proc.tables()[0][i], proc.tables()[1][i], proc.tables()[2][i],
                               static_cast<uint8_t>(i)};
  cv::Mat m(4, 4, CV_32F, cv::Scalar(0));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.at<float>(r, c) = static_cast<float>(proc.matrix()[r][c]) / 4096;
  }
  // The fourth row keeps alpha and also keeps the output at four channels. With three rows, the
  // in-place transform would need a new buffer and its result would no longer land in img.
  m.at<float>(3, 3) = 1;
  cv::Mat in = Wrap(img);
  for (auto _ : state) {
    cv::LUT(in, lut, in);
    cv::transform(in, in, m);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

// --- Sharpen ---

void BM_Sharpen_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame(), scratch;
  for (auto _ : state) {
    tavio::Sharpen(img, kSharpness, scratch);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

void BM_Sharpen_OpenCV(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  const float k = kSharpness;
  // With k = 0.6 the centre is 3.4 and the four neighbours are -0.6 each. They sum to 1, so flat
  // areas keep their value.
  const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -k, 0, -k, 1 + 4 * k, -k, 0, -k, 0);
  cv::Mat in = Wrap(img), out;
  for (auto _ : state) {
    // A depth of -1 keeps 8 bits per channel, so overshoot is clamped to 0 to 255. The result goes
    // to a separate Mat, leaving the input the same for every iteration.
    cv::filter2D(in, out, -1, kernel);
    benchmark::DoNotOptimize(out.data);
  }
  Finish(state);
}

// --- Vignette: a per-pixel weight multiply ---

void BM_Vignette_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  for (auto _ : state) {
    tavio::Vignette(img, kVignette);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

// Builds a varied pattern rather than a radial falloff. The cast keeps the low 8 bits of x ^ y: at
// x = 1000, y = 3 that is 1003, stored as 235. Alpha gets 255, the largest weight.
tavio::Image WeightImage() {
  tavio::Image w;
  w.Resize(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 4; ++c) w.row(y)[x * 4 + c] = static_cast<uint8_t>(c == 3 ? 255 : (x ^ y));
  return w;
}

void BM_Vignette_Libyuv(benchmark::State& state) {
  tavio::Image img = Frame();
  const tavio::Image w = WeightImage();
  for (auto _ : state) {
    libyuv::ARGBMultiply(img.pixels.data(), kWidth * 4, w.pixels.data(), kWidth * 4,
                         img.pixels.data(), kWidth * 4, kWidth, kHeight);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

void BM_Vignette_OpenCV(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  tavio::Image w = WeightImage();
  cv::Mat in = Wrap(img), weights = Wrap(w);
  for (auto _ : state) {
    // The scale brings the product of two bytes back into byte range: 200 * 128 / 256 = 100. Size
    // and type match, so the result is written straight into img.
    cv::multiply(in, weights, in, 1.0 / 256);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

// --- ApplyGain: one table on B, G and R ---

void BM_ApplyGain_Ours(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  for (auto _ : state) {
    tavio::ApplyGain(img, kGain);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

std::vector<uint8_t> GainTable() {
  std::vector<uint8_t> t(1024);
  // Dividing by 4 gives the four bytes of a level the same value: bytes 40 to 43 all hold 255 - 10
  // = 245. Applying the table twice restores the colours, so repeated in-place runs alternate
  // between two pictures instead of saturating.
  for (int i = 0; i < 1024; ++i) t[i] = static_cast<uint8_t>(255 - i / 4);
  return t;
}

void BM_ApplyGain_Libyuv(benchmark::State& state) {
  tavio::Image img = Frame();
  const std::vector<uint8_t> t = GainTable();
  for (auto _ : state) {
    libyuv::RGBColorTable(img.pixels.data(), kWidth * 4, t.data(), 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

void BM_ApplyGain_OpenCV(benchmark::State& state) {
  UseThreads(state);
  tavio::Image img = Frame();
  cv::Mat lut(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(255 - i);
    // The same falling values as GainTable for the colours, while alpha maps to itself because
    // cv::LUT looks up all four channels.
    lut.at<cv::Vec4b>(0, i) = {v, v, v, static_cast<uint8_t>(i)};
  }
  cv::Mat in = Wrap(img);
  for (auto _ : state) {
    cv::LUT(in, lut, in);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  Finish(state);
}

// Wall-clock time is used because the main thread's CPU time would leave out work done by the
// pool's threads.
#define TAVIO_THREADED(fn) \
  BENCHMARK(fn)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond)
// The libyuv cases never read the argument; it labels their rows like the one-thread rows they are
// compared with.
#define TAVIO_SINGLE(fn) \
  BENCHMARK(fn)->ArgName("threads")->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond)

TAVIO_THREADED(BM_Orient90_Ours);
TAVIO_SINGLE(BM_Orient90_Libyuv);
TAVIO_THREADED(BM_Orient90_OpenCV);
TAVIO_THREADED(BM_CropScale_Ours);
TAVIO_SINGLE(BM_CropScale_Libyuv);
TAVIO_THREADED(BM_CropScale_OpenCV);
TAVIO_THREADED(BM_ColorLook_Ours);
TAVIO_SINGLE(BM_ColorLook_Libyuv);
TAVIO_THREADED(BM_ColorLookAndTables_Ours);
TAVIO_SINGLE(BM_ColorLookAndTables_Libyuv);
TAVIO_THREADED(BM_ColorLookAndTables_OpenCV);
TAVIO_THREADED(BM_Sharpen_Ours);
TAVIO_THREADED(BM_Sharpen_OpenCV);
TAVIO_THREADED(BM_Vignette_Ours);
TAVIO_SINGLE(BM_Vignette_Libyuv);
TAVIO_THREADED(BM_Vignette_OpenCV);
TAVIO_THREADED(BM_ApplyGain_Ours);
TAVIO_SINGLE(BM_ApplyGain_Libyuv);
TAVIO_THREADED(BM_ApplyGain_OpenCV);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
