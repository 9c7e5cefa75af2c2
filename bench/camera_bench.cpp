// Camera extension benchmarks, run inside the private camera stack:
//   bench/camera_bench.sh [build dir]
// Enqueue-to-arrival latency at a pipewiresrc reader (720p pass-through), and the extension's
// CPU time per second of 720p30 pass-through and of scaling to 1080p.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "frame_reader.h"
#include "tavio/camera/device_client.h"

namespace {

using namespace tavio::camera;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Opens the device and starts its second stream, whose ID goes to *input. Any failure, including
// fewer than two streams, gives null and drops the error text.
std::unique_ptr<DeviceConnection> openInput(std::string* input) {
  auto entry = findDevice();
  if (!entry) return nullptr;
  std::string error;
  auto c = DeviceConnection::open(*entry, &error);
  std::vector<StreamInfo> streams;
  if (!c || !c->streams(&streams, &error) || streams.size() < 2) return nullptr;
  *input = streams[1].streamID;
  if (!c->startStream(*input, &error)) return nullptr;
  return c;
}

// One row copy per frame on the client side, as the virtual camera client does.
bool pushNumbered(DeviceConnection& c, const std::string& input, const std::vector<uint8_t>& picture, uint32_t n) {
  auto buffer = c.takeBuffer(1280, 720);
  // With no buffer to take, the frame is skipped and counts as not pushed.
  if (!buffer) return false;
  // Copies 1280 * 720 * 4 = 3,686,400 bytes, so the picture must be exactly the size picture()
  // makes.
  std::memcpy(buffer->data, picture.data(), picture.size());
  std::memcpy(buffer->data, &n, sizeof(n));  // frame number in the first pixel
  return c.enqueue(input, buffer, hostTimeNs());
}

double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The process name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are counted from the last one. Adding 2 skips it and the space.
  auto fields = text.substr(text.rfind(')') + 2);
  std::istringstream in(fields);
  std::string skip;
  // These are fields 3 to 13 of the line, which leaves utime (14) and stime (15) next.
  for (int i = 0; i < 11; ++i) in >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  in >> utime >> stime;
  // The kernel counts in clock ticks: at 100 ticks per second, 250 ticks are 2.5 s.
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

std::vector<uint8_t> picture() {
  std::vector<uint8_t> p(1280 * 720 * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 31 / 7);
  return p;
}

// Numbers each pushed frame in its first pixel, notes when it was enqueued and looks that time up
// when the number comes out of the reader. This needs a path that leaves the pixels unchanged,
// hence the same size and BGRx on both sides.
void BM_EnqueueToPipeWireReader720p(benchmark::State& state) {
  for (auto _ : state) {
    std::string input;
    auto c = openInput(&input);
    if (!c) return state.SkipWithError("no camera service (run through bench/camera_bench.sh)");
    // Declared after the connection, so it is destroyed first and the reader process ends while
    // the connection is still open.
    testing::GstFrameReader reader("tavio-camera", 1280, 720);
    std::string error;
    if (!reader.start(&error)) return state.SkipWithError(error.c_str());
    auto image = picture();
    std::map<uint32_t, SteadyClock::time_point> sent;
    std::vector<double> latencies;
    // Warm up until the reader streams, then 300 frames at 30 per second.
    auto next = SteadyClock::now();
    uint32_t n = 1000;
    // Gives up after 700 pushes, about 23 s, if 300 latencies have not come in.
    while (latencies.size() < 300 && n < 1000 + 300 + 400) {
      // The clock starts once enqueue has returned, so copying the picture is not part of the
      // latency.
      if (pushNumbered(*c, input, image, n)) sent[n] = SteadyClock::now();
      ++n;
      next += 33ms;
      // Collecting frames also paces the pushes: the wait lasts until the next one is due. Past
      // that moment the timeout is negative, and only frames already queued are returned.
      while (auto f = reader.next(std::chrono::duration_cast<std::chrono::milliseconds>(next - SteadyClock::now()))) {
        uint32_t got;
        std::memcpy(&got, f->pixels.data(), sizeof(got));
        // Frames 1000 to 1029 are warm-up and not measured; a number that was never sent is
        // ignored.
        if (auto it = sent.find(got); it != sent.end() && got >= 1030)
          latencies.push_back(std::chrono::duration<double, std::milli>(f->arrived - it->second).count());
      }
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) return state.SkipWithError("no frame arrived");
    state.counters["frames"] = double(latencies.size());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    // With 300 values this is index 297, the third largest.
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["max_ms"] = latencies.back();
  }
}
// One iteration is a whole run of 300 frames; the results are the counters, not the benchmark's
// own time.
BENCHMARK(BM_EnqueueToPipeWireReader720p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Extension CPU while a reader reads at `height` and the client pushes 720p at 30 frames/s.
void extensionCpu(benchmark::State& state, int width, int height) {
  // The CPU time measured belongs to another process, so its ID has to come from outside.
  const char* pidText = std::getenv("TAVIO_CAMERA_PID");
  if (!pidText) return state.SkipWithError("TAVIO_CAMERA_PID not set (run through bench/camera_bench.sh)");
  pid_t pid = pid_t(std::atoi(pidText));
  for (auto _ : state) {
    std::string input;
    auto c = openInput(&input);
    if (!c) return state.SkipWithError("no camera service");
    testing::GstFrameReader reader("tavio-camera", width, height);
    std::string error;
    if (!reader.start(&error)) return state.SkipWithError(error.c_str());
    auto image = picture();
    int refused = 0;
    // Pushes one frame every 33 ms for the given time and counts those the reader delivers in
    // between. Pushes that fail add to refused.
    auto pushFor = [&](std::chrono::seconds d, int* received) {
      auto end = SteadyClock::now() + d;
      auto next = SteadyClock::now();
      for (uint32_t n = 0; SteadyClock::now() < end; ++n) {
        refused += !pushNumbered(*c, input, image, n);
        next += 33ms;
        while (auto f = reader.next(std::chrono::duration_cast<std::chrono::milliseconds>(next - SteadyClock::now())))
          ++*received;
      }
    };
    int warm = 0, received = 0;
    pushFor(2s, &warm);
    // Two seconds of warm-up keep start-up work out of the figures, so its refusals are cleared as
    // well.
    refused = 0;
    double cpu0 = cpuSeconds(pid);
    auto t0 = SteadyClock::now();
    pushFor(10s, &received);
    double seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    // Divides by the time really elapsed, as the last wait may overrun: 0.5 s of CPU over 10 s
    // gives 50 ms per second.
    state.counters["cpu_ms_per_s"] = (cpuSeconds(pid) - cpu0) * 1000 / seconds;
    state.counters["frames_per_s"] = received / seconds;
    state.counters["refused_per_s"] = refused / seconds;
  }
}

void BM_ExtensionCpu720pPassThrough(benchmark::State& state) { extensionCpu(state, 1280, 720); }
// The client still pushes 720p; only the size the reader asks for differs.
void BM_ExtensionCpu720pScaledTo1080p(benchmark::State& state) { extensionCpu(state, 1920, 1080); }
BENCHMARK(BM_ExtensionCpu720pPassThrough)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtensionCpu720pScaledTo1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
