// Recording while a phone is received: headless Chromium sends its fake camera at 1920 x 1080,
// 30 fps (VP8) on loopback; every decoded frame goes into the frame pipeline with its default
// settings and the preview on, as in the application, and the pipeline records its output for a
// window at 1280 x 720 and then at 1920 x 1080. Per recording it prints what the phone sent, the
// frames delivered, the frames the pipeline emitted and the movie holds (ffprobe), the emitted
// frames missing from the movie per minute, and the process's CPU use in cores. (The fake camera's
// plain picture is cheap to encode; a clip with detail and noise never got Chromium past a
// smaller size or a few frames a second on loopback.) Run by bench/record_load/record_load_bench.sh.
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "chromium_phone.h"
#include "event_loop.h"
#include "pipeline.h"
#include "toolkit/frame_tap.h"
#include "toolkit/qt_texture_registry.h"
#include "whole_link.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

constexpr int64_t kSource = 1;

// Runs the event loop for a while without spinning: the cores belong to the link.
void runFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int countFrames(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '" + path +
      "'";
  int frames = -1;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%d", &frames) != 1) frames = -1;
    ::pclose(pipe);
  }
  return frames;
}

// The phone's decoded frames, into the pipeline as the plug-in's frame tap puts them there.
class Feed {
 public:
  Feed(lumacast::GstEngine& engine, std::shared_ptr<lumacast::MediaStream> stream, tavio::Pipeline& pipeline)
      : pipeline_(pipeline), renderer_(engine.createVideoRenderer(registry_)) {
    textureId_ = renderer_->initialize();
    TavioSetFrameSink(textureId_, &Feed::sink, this);
    renderer_->setSource(std::move(stream));
  }
  ~Feed() {
    TavioSetFrameSink(textureId_, nullptr, nullptr);
    renderer_->dispose();
  }
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  int64_t frames() const { return frames_.load(); }
  int64_t largestPixels() const { return largest_.load(); }

 private:
  // On the streaming thread.
  static void sink(void* context, int64_t, const uint8_t* pixels, int32_t width, int32_t height,
                   int32_t bytesPerRow, int32_t rotation) {
    auto* feed = static_cast<Feed*>(context);
    feed->pipeline_.OnFrame(kSource, pixels, width, height, bytesPerRow, rotation);
    feed->frames_.fetch_add(1);
    const int64_t pixelCount = int64_t{width} * height;
    if (pixelCount > feed->largest_.load()) feed->largest_.store(pixelCount);
  }

  tavio::Pipeline& pipeline_;
  toolkit::QtTextureRegistry registry_;
  std::unique_ptr<lumacast::VideoRenderer> renderer_;
  std::int64_t textureId_ = 0;
  std::atomic<int64_t> frames_{0};
  std::atomic<int64_t> largest_{0};
};

struct Figures {
  double sentFps = 0;  // the phone's own figure, median over the recording
  int sentWidth = 0, sentHeight = 0;  // the phone's size at the end
  double receivedPerMin = 0;
  double emittedPerMin = 0;
  double writtenPerMin = 0;
  double droppedPerMin = 0;
  double cores = 0;
};

// One recording of `seconds` at the given height, the pipeline's output set to that size first.
bool record(testsupport::WholeLink& link, tavio::Pipeline& pipeline, const Feed& feed, std::atomic<int64_t>& emitted,
            int height, double seconds, const std::string& path, Figures& figures) {
  const int width = height * 16 / 9;
  pipeline.Update([&](tavio::PipelineConfig& config) {
    config.width = width;
    config.height = height;
  });
  // The output at its new size before the recording starts.
  runFor(1s);
  tavio::RecordOptions options;
  options.path = path;
  options.width = width;
  options.height = height;
  options.fps = 30;
  options.bitrate_kbps = height >= 1080 ? 9953 : 4424;  // the "quality" rates of the two sizes at 30 fps
  options.audio = false;
  std::string error;
  if (!pipeline.StartRecording(options, &error)) {
    std::fprintf(stderr, "recording failed: %s\n", error.c_str());
    return false;
  }
  // Counted from after the start to before the stop; a frame being emitted just as the recorder
  // starts or stops can be miscounted by one either way (the preview callback follows the write).
  link.reports.clear();
  const int64_t receivedBefore = feed.frames();
  const int64_t emittedBefore = emitted.load();
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  runFor(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
  const int64_t emittedDuring = emitted.load() - emittedBefore;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpuSeconds() - cpuBefore;
  const int64_t received = feed.frames() - receivedBefore;
  std::promise<void> finished;
  pipeline.StopRecording([&] { finished.set_value(); });
  finished.get_future().wait();
  const int written = countFrames(path);
  std::filesystem::remove(path);
  if (written < 0) return false;
  const double perMinute = 60.0 / elapsed;
  figures.receivedPerMin = static_cast<double>(received) * perMinute;
  figures.emittedPerMin = static_cast<double>(emittedDuring) * perMinute;
  figures.writtenPerMin = written * perMinute;
  figures.droppedPerMin = static_cast<double>(emittedDuring - written) * perMinute;
  figures.cores = cpu / elapsed;
  std::vector<double> fps;
  for (const auto& report : link.reported("outbound")) {
    fps.push_back(report.value("framesPerSecond", 0.0));
    figures.sentWidth = report.value("frameWidth", 0);
    figures.sentHeight = report.value("frameHeight", 0);
  }
  if (!fps.empty()) {
    std::nth_element(fps.begin(), fps.begin() + fps.size() / 2, fps.end());
    figures.sentFps = fps[fps.size() / 2];
  }
  return true;
}

}  // namespace

// Usage: record_load_bench [SECONDS per recording (default 60)]
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  char pattern[] = "/tmp/tavio-record-load-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  int status = 0;
  {
    testsupport::WholeLink link("r-bench", "Bench");
    const int port = testsupport::await(link.server.start());
    ChromiumPhoneOptions phoneOptions;
    phoneOptions.codec = "VP8";
    phoneOptions.width = 1920;
    phoneOptions.height = 1080;
    phoneOptions.reportStats = true;
    ChromiumPhone phone(port, phoneOptions);
    if (!waitUntil([&] { return link.peer && link.peer->remoteStream(); }, 60s)) {
      std::fprintf(stderr, "no stream from the phone\n");
      return 1;
    }
    tavio::Pipeline pipeline;
    std::atomic<int64_t> emitted{0};
    pipeline.SetPreviewEnabled(true);
    pipeline.SetPreviewCallback([&] { emitted.fetch_add(1); });
    pipeline.AttachSource(kSource);
    {
      Feed feed(link.engine, link.peer->remoteStream(), pipeline);
      if (!waitUntil([&] { return feed.largestPixels() >= 1920 * 1080; }, 120s)) {
        std::fprintf(stderr, "the phone never reached 1920 x 1080\n");
        status = 1;
      }
      // Past the resolution step the sender still raises its rate for a while.
      runFor(5s);
      for (const int height : {720, 1080}) {
        if (status != 0) break;
        Figures f;
        if (!record(link, pipeline, feed, emitted, height, seconds, dir + "/movie.mp4", f)) {
          status = 1;
          break;
        }
        std::printf("record %dp: phone %dx%d at %.1f fps  received %.0f/min  emitted %.0f/min  written %.0f/min  "
                    "dropped %.1f/min  cpu %.2f cores\n",
                    height, f.sentWidth, f.sentHeight, f.sentFps, f.receivedPerMin, f.emittedPerMin, f.writtenPerMin,
                    f.droppedPerMin, f.cores);
        std::fflush(stdout);
      }
      pipeline.SetPreviewCallback({});
    }
    testsupport::await(link.peer->close());
    testsupport::await(link.server.stop());
  }
  std::filesystem::remove_all(dir);
  return status;
}
