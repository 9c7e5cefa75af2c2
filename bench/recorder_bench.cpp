// What recording costs. BM_RecorderWriteVideo: the recorder's share of the pipeline thread per
// 1920 x 1080 frame (copy into a pooled buffer and hand-over), with the encoder given time to
// free a buffer between frames (a dropped frame costs next to nothing). BM_RecordRealTime: a
// camera-like picture offered at 30 frames a second through the whole pipeline while it records
// at the given height; reports the frames the pipeline emitted and the recorder wrote per minute,
// the drops, and the process's CPU use in cores. Its length is TAVIO_BENCH_SECONDS (default 60).
// Run by hand on the optimised build; no sound server is needed (no sound is recorded).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_frame.h"
#include "pipeline.h"
#include "recorder.h"

namespace {

std::string TempMovie() {
  char pattern[] = "/tmp/tavio-recorder-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  return std::string(pattern) + "/movie.mp4";
}

tavio::RecordOptions Options(const std::string& path, int width, int height, int kbps) {
  tavio::RecordOptions options;
  options.path = path;
  options.width = width;
  options.height = height;
  options.fps = 30;
  options.bitrate_kbps = kbps;
  options.audio = false;
  return options;
}

void BM_RecorderWriteVideo(benchmark::State& state) {
  const tavio::Image& frame = bench::Frame();
  const std::string path = TempMovie();
  {
    tavio::Recorder recorder;
    std::string error;
    if (!recorder.Start(Options(path, frame.width, frame.height, 9953), &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (auto _ : state) {
      // Time for the encoder to hand its buffers back, outside the measurement.
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      state.ResumeTiming();
      recorder.WriteVideo(frame);
    }
    recorder.Stop();
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// A picture like a camera's: smooth shading, an object moving across it, and a little sensor
// noise that differs from frame to frame.
std::vector<tavio::Image> CameraLikeFrames(int width, int height, int count) {
  std::vector<tavio::Image> frames(static_cast<size_t>(count));
  std::mt19937 rng(11);
  for (int n = 0; n < count; ++n) {
    tavio::Image& image = frames[static_cast<size_t>(n)];
    image.Resize(width, height);
    const int box = height / 4;
    const int box_x = (width - box) * n / count;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = image.row(y);
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= box_x && x < box_x + box && y >= box && y < 2 * box;
        const int noise = static_cast<int>(rng() % 9) - 4;
        row[x * 4] = static_cast<uint8_t>(std::clamp((inside ? 40 : 255 * x / width) + noise, 0, 255));
        row[x * 4 + 1] = static_cast<uint8_t>(std::clamp((inside ? 200 : 255 * y / height) + noise, 0, 255));
        row[x * 4 + 2] = static_cast<uint8_t>(std::clamp((inside ? 60 : 128) + noise, 0, 255));
        row[x * 4 + 3] = 255;
      }
    }
  }
  return frames;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int CountFrames(const std::string& path) {
  const std::string command =
      "ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 '" + path + "'";
  int frames = -1;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%d", &frames) != 1) frames = -1;
    ::pclose(pipe);
  }
  return frames;
}

void BM_RecordRealTime(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const int width = height * 16 / 9;
  const int kbps = height >= 1080 ? 9953 : 4424;  // the "quality" rates of the two sizes at 30 fps
  const char* seconds_text = std::getenv("TAVIO_BENCH_SECONDS");
  const double seconds = seconds_text != nullptr ? std::atof(seconds_text) : 60.0;
  const std::vector<tavio::Image> frames = CameraLikeFrames(width, height, 30);
  const std::string path = TempMovie();

  for (auto _ : state) {
    std::atomic<int64_t> emitted{0};
    double cpu = 0;
    {
      tavio::Pipeline pipeline;
      pipeline.Update([&](tavio::PipelineConfig& config) {
        config.width = width;
        config.height = height;
        config.fps = 30;
      });
      pipeline.SetPreviewCallback([&] { emitted.fetch_add(1); });
      pipeline.AttachSource(1);
      std::string error;
      if (!pipeline.StartRecording(Options(path, width, height, kbps), &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      const double cpu_start = CpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      auto next = start;
      for (int64_t n = 0; std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds); ++n) {
        const tavio::Image& frame = frames[static_cast<size_t>(n) % frames.size()];
        pipeline.OnFrame(1, frame.pixels.data(), width, height, width * 4, 0);
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
      }
      cpu = CpuSeconds() - cpu_start;
      pipeline.StopRecording();
      pipeline.SetPreviewCallback({});
    }
    const int written = CountFrames(path);
    const double per_minute = 60.0 / seconds;
    state.counters["emitted_per_min"] = static_cast<double>(emitted.load()) * per_minute;
    state.counters["written_per_min"] = written * per_minute;
    state.counters["dropped_per_min"] = static_cast<double>(emitted.load() - written) * per_minute;
    state.counters["cpu_cores"] = cpu / seconds;
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

}  // namespace

BENCHMARK(BM_RecorderWriteVideo)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordRealTime)->Arg(720)->Arg(1080)->ArgNames({"height"})->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
