// Whole system, run inside with_camera_services.sh: a client pushes frames through the camera
// service into the running extension, and GStreamer's pipewiresrc reads "Tavio Camera" as any
// application would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <csignal>
#include <functional>
#include <thread>

#include "frame_reader.h"
#include "tavio/camera/device_client.h"
#include "tavio/camera/identifiers.h"

namespace tavio::camera::testing {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
constexpr char kTarget[] = "tavio-camera";

using Paint = std::function<std::array<uint8_t, 4>(uint32_t frame, int x, int y)>;

// Pushes frames of one size at 30 per second from its own thread and connection.
class Pusher {
 public:
  Pusher(int32_t width, int32_t height, Paint paint) : width_(width), height_(height), paint_(std::move(paint)) {}
  ~Pusher() { stop(); }

  void start() {
    auto entry = findDevice();
    ASSERT_TRUE(entry) << "no camera device is served";
    std::string error;
    connection_ = DeviceConnection::open(*entry, &error);
    ASSERT_TRUE(connection_) << error;
    std::vector<StreamInfo> streams;
    ASSERT_TRUE(connection_->streams(&streams, &error)) << error;
    ASSERT_EQ(streams.size(), 2u);
    input_ = streams[1].streamID;  // the input stream is the second
    ASSERT_TRUE(connection_->startStream(input_, &error)) << error;
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  // Stops pushing; the input stream stays started.
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  SteadyClock::time_point lastPush() const { return lastPush_; }
  uint32_t pushed() const { return pushed_; }

 private:
  void run() {
    auto next = SteadyClock::now();
    for (uint32_t frame = 0; running_; ++frame) {
      if (auto buffer = connection_->takeBuffer(width_, height_)) {
        for (int y = 0; y < height_; ++y)
          for (int x = 0; x < width_; ++x) {
            auto c = paint_(frame, x, y);
            std::memcpy(buffer->data + size_t(y) * buffer->stride + size_t(x) * 4, c.data(), 4);
          }
        if (connection_->enqueue(input_, buffer, hostTimeNs())) {
          lastPush_ = SteadyClock::now();
          ++pushed_;
        }
      }
      next += 33ms;
      std::this_thread::sleep_until(next);
    }
  }
  const int32_t width_, height_;
  Paint paint_;
  std::unique_ptr<DeviceConnection> connection_;
  std::string input_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<SteadyClock::time_point> lastPush_{};
  std::atomic<uint32_t> pushed_{0};
};

std::string clientCount() {
  auto entry = findDevice();
  if (!entry) return "no device";
  std::string error;
  auto c = DeviceConnection::open(*entry, &error);
  if (!c) return error;
  Properties p;
  if (!c->properties(entry->deviceID, {std::string(Tavio::clientsProperty)}, &p, &error)) return error;
  return std::get<std::string>(p.at(std::string(Tavio::clientsProperty)));
}

template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = 5000ms) {
  auto end = SteadyClock::now() + limit;
  while (SteadyClock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

bool near(const uint8_t* p, std::array<int, 3> bgr, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - bgr[size_t(c)]) > tolerance) return false;
  return true;
}

// The placeholder's corners are its background, (0.043, 0.043, 0.059) of 255.
const std::array<int, 3> kBackground{15, 11, 11};
bool isPlaceholder(const GstFrameReader::Frame& f, int width) { return near(at(f, width, 0, 0), kBackground, 2); }

// The first frame that is not the placeholder.
std::optional<GstFrameReader::Frame> firstPushed(GstFrameReader& reader) {
  auto end = SteadyClock::now() + 15s;
  while (SteadyClock::now() < end) {
    auto f = reader.next(std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()));
    if (!f) return std::nullopt;
    if (!isPlaceholder(*f, reader.width())) return f;
  }
  return std::nullopt;
}

std::array<uint8_t, 4> flat(int b, int g, int r) { return {uint8_t(b), uint8_t(g), uint8_t(r), 255}; }

TEST(SystemCamera, ReadsPushedFramesUnchangedAt720pAndCountsTheReader) {
  // Frame number in pixel (0, 0), a different value at every pixel elsewhere.
  Paint pattern = [](uint32_t frame, int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 7 + frame), uint8_t(y * 3 + frame), uint8_t((x ^ y) + frame), 255};
  };
  EXPECT_EQ(clientCount(), "0");
  Pusher pusher(1280, 720, pattern);
  pusher.start();
  GstFrameReader reader(kTarget, 1280, 720);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  int compared = 0;
  while (compared < 10) {
    auto f = firstPushed(reader);
    ASSERT_TRUE(f) << "no pushed frame reached the reader";
    uint32_t frame = f->pixels[0];
    size_t mismatches = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) {
        auto expected = pattern(frame, x, y);
        if (std::memcmp(at(*f, 1280, x, y), expected.data(), 3) != 0) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0u) << "frame " << frame;
    ++compared;
  }
  EXPECT_TRUE(eventually([] { return clientCount() == "1"; }));
  reader.stop();
  EXPECT_TRUE(eventually([] { return clientCount() == "0"; }));
}

TEST(SystemCamera, ScalesA720pPushUpToFill1080p) {
  auto quadrant = [](int x, int y) {
    static const std::array<std::array<uint8_t, 4>, 4> colours{
        {flat(200, 0, 0), flat(0, 200, 0), flat(0, 0, 200), flat(90, 90, 90)}};
    return colours[size_t((x >= 640) + 2 * (y >= 360))];
  };
  Pusher pusher(1280, 720, [&](uint32_t, int x, int y) { return quadrant(x, y); });
  pusher.start();
  GstFrameReader reader(kTarget, 1920, 1080);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  auto f = firstPushed(reader);
  ASSERT_TRUE(f);
  for (auto [x, y] : {std::pair{0, 0}, {1919, 0}, {0, 1079}, {1919, 1079}, {480, 270}, {1440, 270}, {480, 810},
                      {1440, 810}}) {
    auto c = quadrant(x * 2 / 3, y * 2 / 3);
    EXPECT_TRUE(near(at(*f, 1920, x, y), {c[0], c[1], c[2]}, 3)) << x << "," << y;
  }
}

TEST(SystemCamera, LetterboxesAFourByThreePushIntoSixteenByNine) {
  Pusher pusher(640, 480, [](uint32_t, int, int) { return flat(30, 140, 220); });
  pusher.start();
  GstFrameReader reader(kTarget, 1280, 720);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  std::optional<GstFrameReader::Frame> f;
  // Corners are black here, so wait for the pushed colour in the middle.
  ASSERT_TRUE(eventually([&] {
    f = reader.next(3000ms);
    return f && near(at(*f, 1280, 640, 360), {30, 140, 220}, 3);
  }, 15000ms));
  const int bar = (1280 - 640 * 720 / 480) / 2;  // 160
  for (int y : {0, 360, 719}) {
    for (int x : {0, bar - 1, 1280 - bar, 1279}) EXPECT_TRUE(near(at(*f, 1280, x, y), {0, 0, 0}, 1)) << x << "," << y;
    for (int x : {bar + 2, 640, 1280 - bar - 3}) EXPECT_TRUE(near(at(*f, 1280, x, y), {30, 140, 220}, 3)) << x;
  }
}

// Four coloured quadrants: a reader that gets the row or plane layout wrong sees the borders
// slant or the colours shift, which points below the middle of each quadrant catch.
std::array<uint8_t, 4> quadrantColour(int x, int y, int width, int height) {
  static const std::array<std::array<uint8_t, 4>, 4> colours{
      {flat(170, 80, 60), flat(60, 170, 80), flat(80, 60, 170), flat(150, 150, 150)}};
  return colours[size_t((x >= width / 2) + 2 * (y >= height / 2))];
}

TEST(SystemCamera, EveryOfferedSizeAndFormatKeepsItsLayout) {
  Pusher pusher(1280, 720, [](uint32_t, int x, int y) { return quadrantColour(x, y, 1280, 720); });
  pusher.start();
  for (std::string format : {"I420", "YUY2", "BGRx"}) {
    for (Size size : kFormats) {
      if (size.width > 1920) continue;  // 4K works the same way and only slows the test down
      if (format == "I420" && size.width % 8 != 0) continue;  // not offered: readers differ on its layout
      SCOPED_TRACE(format + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      GstFrameReader reader(kTarget, size.width, size.height, format);
      std::string error;
      ASSERT_TRUE(reader.start(&error)) << error;
      auto f = firstPushed(reader);
      ASSERT_TRUE(f);
      const int w = size.width, h = size.height;
      // YUV loses some levels; a wrong layout gives another quadrant's colour, 90 levels away.
      const int tolerance = format == "BGRx" ? 3 : 20;
      for (auto [x, y] : {std::pair{2, 2}, {w - 3, 2}, {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 2 - 3, h - 3},
                          {w / 2 + 2, h - 3}, {w / 4, 7 * h / 8}, {3 * w / 4, 7 * h / 8}, {w - 3, h - 3}}) {
        auto c = quadrantColour(x, y, w, h);
        const uint8_t* p = at(*f, w, x, y);
        EXPECT_TRUE(near(p, {c[0], c[1], c[2]}, tolerance))
            << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
      }
      reader.stop();
    }
  }
}

std::string commandOutput(const std::string& command) {
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof(chunk), out)) text.append(chunk, n);
  pclose(out);
  return text;
}

// The node's serial number, which changes if the node is ever made anew.
std::string nodeSerial() {
  const std::string text = commandOutput("pw-cli ls Node 2>/dev/null");
  size_t node = text.find("node.name = \"tavio-camera\"");
  if (node == std::string::npos) return "";
  size_t serial = text.rfind("object.serial = ", node);
  if (serial == std::string::npos) return "";
  serial += std::strlen("object.serial = ");
  return text.substr(serial, text.find('\n', serial) - serial);
}

// Frames that follow their predecessor among the next `pairs` a reader gets: a node short of
// buffers drops one every few frames, always.
int framesInSequence(GstFrameReader& reader, int pairs) {
  int consecutive = 0;
  std::optional<uint8_t> last;
  for (int seen = 0; seen < pairs;) {
    auto f = reader.next(5000ms);
    if (!f) {
      ADD_FAILURE() << "the reader went without frames after " << seen;
      return consecutive;
    }
    uint8_t n = f->pixels[0];
    if (last) {
      ++seen;
      consecutive += uint8_t(n - *last) == 1;
    }
    last = n;
  }
  return consecutive;
}

// A new 720p reader gets the pushed frames one after another; a loaded machine may drop a few.
void expectEveryFrame() {
  GstFrameReader reader(kTarget, 1280, 720);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  ASSERT_TRUE(firstPushed(reader));
  EXPECT_GE(framesInSequence(reader, 90), 75);
}

// The frame number in the first pixel's blue.
const Paint kNumbered = [](uint32_t frame, int, int) { return flat(frame & 0xFF, 100, 100); };

TEST(SystemCamera, ReadersThatStopPauseOrComeBackAtOnceKeepTheSameNodeAndEveryFrame) {
  Pusher pusher(1280, 720, kNumbered);
  pusher.start();
  const std::string serial = nodeSerial();
  ASSERT_FALSE(serial.empty());
  for (int round = 0; round < 8; ++round) {
    // Every other reader at another size, so the node's format changes too.
    Size size = round % 2 ? Size{640, 360} : Size{1280, 720};
    GstFrameReader reader(kTarget, size.width, size.height);
    std::string error;
    ASSERT_TRUE(reader.start(&error)) << error;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(reader.next(5000ms)) << "round " << round;
    reader.stop(SIGINT);  // gst-launch stops its pipeline in order
  }
  // PipeWire's V4L2 layer pauses the stream while it sets up its buffers.
  std::string command = "pw-v4l2 ffmpeg -loglevel error -f v4l2 -i /dev/video0 -frames:v 5 -f null - 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(nodeSerial(), serial);
  expectEveryFrame();
}

TEST(SystemCamera, ReadersKilledHoldingBuffersCostTheNextReaderNothing) {
  Pusher pusher(1280, 720, kNumbered);
  pusher.start();
  const std::string serial = nodeSerial();
  for (int round = 0; round < 4; ++round) {
    GstFrameReader reader(kTarget, 1280, 720);
    std::string error;
    ASSERT_TRUE(reader.start(&error)) << error;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(reader.next(5000ms)) << "round " << round;
    reader.stop(SIGKILL);
    // The node lets go of its buffers a while after its last reader has gone.
    ASSERT_TRUE(eventually([] { return commandOutput("pw-dump tavio-camera 2>/dev/null").find("\"state\": \"suspended\"") !=
                                       std::string::npos; }, 15000ms)) << "round " << round;
  }
  EXPECT_EQ(nodeSerial(), serial);
  expectEveryFrame();
}

TEST(SystemCamera, ShowsThePlaceholderWhileNothingIsPushed) {
  GstFrameReader reader(kTarget, 1280, 720);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  for (int i = 0; i < 3; ++i) {
    auto f = reader.next(15000ms);
    ASSERT_TRUE(f) << "no placeholder frame";
    for (auto [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 719}, {1279, 719}})
      EXPECT_TRUE(near(at(*f, 1280, x, y), kBackground, 2)) << x << "," << y;
    // Below the title, the blue glow: its alpha falls from 0.18 at (0.5 W, 0.48 H) to 0 at 0.45 H.
    const int x = 640, y = int(0.54 * 720);
    double a = 0.18 * (1 - std::hypot(x + 0.5 - 640, y + 0.5 - 0.48 * 720) / (0.45 * 720));
    std::array<int, 3> glow{int(std::lround(255 * (0.059 * (1 - a) + 1.0 * a))),
                            int(std::lround(255 * (0.043 * (1 - a) + 0.45 * a))),
                            int(std::lround(255 * (0.043 * (1 - a) + 0.35 * a)))};
    EXPECT_TRUE(near(at(*f, 1280, x, y), glow, 3));
    // The title's light strokes sit just above the middle.
    int bright = 0;
    for (int yy = int(0.4 * 720); yy < 360; ++yy)
      for (int xx = 560; xx < 720; ++xx) bright += at(*f, 1280, xx, yy)[2] > 200;
    EXPECT_GT(bright, 100);
  }
}

TEST(SystemCamera, BringsThePlaceholderBackAboutASecondAfterTheLastFrame) {
  Pusher pusher(1280, 720, [](uint32_t, int, int) { return flat(200, 200, 200); });
  pusher.start();
  GstFrameReader reader(kTarget, 1280, 720);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  ASSERT_TRUE(firstPushed(reader));
  std::this_thread::sleep_for(500ms);
  pusher.stop();
  auto last = pusher.lastPush();
  std::optional<GstFrameReader::Frame> f;
  ASSERT_TRUE(eventually([&] {
    f = reader.next(3000ms);
    return f && isPlaceholder(*f, 1280);
  }, 5000ms));
  double gap = std::chrono::duration<double>(f->arrived - last).count();
  // Due between 1.0 and 1.2 s after the last frame, plus the reader's own delay; the upper
  // margin absorbs a loaded machine, the lower one only the clocks' granularity.
  EXPECT_GE(gap, 0.95);
  EXPECT_LE(gap, 2.5);
}

TEST(SystemCamera, ASecondExtensionEndsWithTheDeviceMessage) {
  const char* extension = std::getenv("TAVIO_CAMERA_EXTENSION");
  ASSERT_NE(extension, nullptr) << "run through with_camera_services.sh";
  std::string command = std::string(extension) + " 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char chunk[256];
  while (size_t n = fread(chunk, 1, sizeof(chunk), out)) text.append(chunk, n);
  int status = pclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // Its start line, then why it ends.
  EXPECT_EQ(text.rfind("tavio-camera: started (pid ", 0), 0u) << text;
  EXPECT_NE(text.find(")\nTavio Camera: cannot add device: "), std::string::npos) << text;
  // The running extension still serves.
  EXPECT_EQ(clientCount(), "0");
}

}  // namespace
}  // namespace tavio::camera::testing
