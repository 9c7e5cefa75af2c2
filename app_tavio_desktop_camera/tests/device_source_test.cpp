// The extension's device behind a real camera service socket: properties, formats, the client
// count, forwarding (pass-through, scaling, letterbox), the placeholder timer and draining.
// The output side is driven as PipeWire drives it: stream starts and stops and the active format.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "provider_source.h"
#include "support/runtime_dir_fixture.h"
#include "tavio/camera/device_client.h"

namespace tavio::camera {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = 3000ms) {
  // The condition is tried once more after the limit, so a change during the last sleep still
  // counts. It runs many times, so any side effect in it must bear repeating.
  auto end = SteadyClock::now() + limit;
  while (SteadyClock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

// What the output stream sent, as a reader sees it. Only the newest frame is kept alive.
class Recorder {
 public:
  // data serves to tell buffers apart by address. It must not be read through later, because the
  // buffer may have been reused or freed by then.
  struct Sent {
    const uint8_t* data;
    int32_t width, height;
    SteadyClock::time_point at;
  };
  void operator()(const SampleBuffer& b) {
    std::lock_guard lock(mutex_);
    sent_.push_back({b.image->data, b.image->width, b.image->height, SteadyClock::now()});
    // Replacing last_ lets go of the frame before it, which allows a pooled buffer to return for
    // reuse.
    last_ = b.image;
  }
  std::vector<Sent> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  size_t count() { return sent().size(); }
  PixelBufferRef last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  void forgetLast() {
    std::lock_guard lock(mutex_);
    last_.reset();
  }

 private:
  std::mutex mutex_;
  std::vector<Sent> sent_;
  PixelBufferRef last_;
};

const uint8_t* pixel(const PixelBuffer& b, int x, int y) { return b.data + size_t(y) * b.stride + size_t(x) * 4; }

// Colour channels within the scaler's rounding (libyuv's bilinear filter loses up to 2 levels).
bool near(const uint8_t* p, std::array<uint8_t, 4> expected, int tolerance = 2) {
  // Alpha is left out of the comparison, because the scaler lowers it as well.
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - int(expected[size_t(c)])) > tolerance) return false;
  return true;
}

// Plays both sides of the camera against one real provider: the output's reader by direct calls on
// the source stream, the pushing client through a DeviceConnection to the service. What the reader
// would see ends up in recorder.
class Device : public testing::PrivateRuntimeDir {
 protected:
  void SetUp() override {
    PrivateRuntimeDir::SetUp();
    std::string error;
    providerSource = ProviderSource::create(&error);
    ASSERT_TRUE(providerSource) << error;
    device = providerSource->deviceSource;
    device->source->stream->addReader([this](const SampleBuffer& b) { recorder(b); });
    ASSERT_TRUE(providerSource->provider->startService(&error)) << error;
    auto entry = findDevice();
    ASSERT_TRUE(entry);
    client = DeviceConnection::open(*entry, &error);
    ASSERT_TRUE(client) << error;
  }
  void TearDown() override {
    client.reset();
    // This reference has to go before providerSource, whose destructor waits until nobody holds
    // the DeviceSource; kept here, it would make that wait endless.
    device.reset();
    providerSource.reset();  // waits until the device, which calls recorder, is gone
    PrivateRuntimeDir::TearDown();
  }
  // What PipeWire does when a reader negotiates a format and starts or stops streaming.
  void readerChooses(int64_t index) {
    // The tests rely on the order of the formats: 0 is 1280 x 720, 1 is 1920 x 1080 and 2 is 640 x
    // 360.
    Properties p;
    p["activeFormatIndex"] = index;
    device->source->setStreamProperties(p);
  }
  void readerStarts() { device->source->startStream(); }
  void readerStops() { device->source->stopStream(); }
  void settle() {
    // An empty task passed through the device, so that starts, stops and frames handed over
    // earlier are dealt with before the test looks.
    device->sync([] {});
  }
  void startPushing() {
    std::string error;
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(client->startStream(Tavio::sinkStreamID, &error)) << error;
  }
  // Pushes one frame painted by paint(x, y) -> BGRA; waits until the extension took it.
  template <typename Paint>
  std::shared_ptr<ClientBuffer> push(int32_t w, int32_t h, Paint paint) {
    std::shared_ptr<ClientBuffer> buffer;
    // No buffer may be free at first, so a null result is tried again until the limit. The
    // assignment inside the condition keeps the one obtained.
    EXPECT_TRUE(eventually([&] { return (buffer = client->takeBuffer(w, h)) != nullptr; }));
    if (!buffer) return nullptr;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::array<uint8_t, 4> c = paint(x, y);
        // Rows lie stride bytes apart, which may be more than w * 4.
        std::memcpy(buffer->data + size_t(y) * buffer->stride + size_t(x) * 4, c.data(), 4);
      }
    EXPECT_TRUE(client->enqueue(Tavio::sinkStreamID, buffer, hostTimeNs()));
    // An empty queue shows that the frame was taken, not that the reader has it; tests that look
    // at the picture wait on recorder as well.
    EXPECT_TRUE(eventually([&] { return client->queueCount() == 0; }));
    return buffer;
  }
  std::shared_ptr<ClientBuffer> pushColour(int32_t w, int32_t h, std::array<uint8_t, 4> c) {
    return push(w, h, [c](int, int) { return c; });
  }
  std::string clientCount() {
    Properties p;
    std::string error;
    EXPECT_TRUE(client->properties(Tavio::deviceID, {std::string(Tavio::clientsProperty)}, &p, &error)) << error;
    // at() throws when the answer lacks the key, which fails the test rather than passing an empty
    // string on.
    return std::get<std::string>(p.at(std::string(Tavio::clientsProperty)));
  }
  int64_t activeIndex(std::string_view stream) {
    Properties p;
    std::string error;
    EXPECT_TRUE(client->properties(stream, {"activeFormatIndex"}, &p, &error)) << error;
    return std::get<int64_t>(p.at("activeFormatIndex"));
  }

  std::unique_ptr<ProviderSource> providerSource;
  std::shared_ptr<DeviceSource> device;
  std::unique_ptr<DeviceConnection> client;
  // Declared last and so destroyed first: TearDown must already have released the device, whose
  // reader callback points here.
  Recorder recorder;
};

TEST_F(Device, AnswersItsPropertiesOverTheService) {
  struct Case {
    std::string object, key;
    PropertyValue expected;
  };
  // Values compare as variants, so the type must match too, hence the explicit int64_t and
  // std::string. The transport type packs four letters with the first in the highest byte:
  // 0x76697274.
  const std::vector<Case> cases{
      {"", "manufacturer", std::string("Tavio")},
      {std::string(Tavio::deviceID), "transportType", int64_t('v' << 24 | 'i' << 16 | 'r' << 8 | 't')},
      {std::string(Tavio::deviceID), "model", std::string("Tavio Camera")},
      {std::string(Tavio::deviceID), std::string(Tavio::clientsProperty), std::string("0")},
      {std::string(Tavio::sourceStreamID), "activeFormatIndex", int64_t(0)},
      {std::string(Tavio::sourceStreamID), "frameDuration", Duration{1, 30}},
      {std::string(Tavio::sinkStreamID), "activeFormatIndex", int64_t(0)},
      {std::string(Tavio::sinkStreamID), "frameDuration", Duration{1, 30}},
      {std::string(Tavio::sinkStreamID), "sinkBufferQueueSize", int64_t(2)},
      {std::string(Tavio::sinkStreamID), "sinkBuffersRequiredForStartUp", int64_t(1)},
  };
  for (const auto& c : cases) {
    Properties got;
    std::string error;
    ASSERT_TRUE(client->properties(c.object, {c.key}, &got, &error)) << error;
    // Each key is asked for alone, so a size of 1 also shows that nothing unasked was added.
    ASSERT_EQ(got.size(), 1u) << c.object << " " << c.key;
    EXPECT_EQ(got.at(c.key), c.expected) << c.object << " " << c.key;
  }
  // Asked for, but never given a value.
  Properties got;
  std::string error;
  // The call succeeds all the same: a key without a value is left out of the answer and is not an
  // error.
  ASSERT_TRUE(client->properties(Tavio::sinkStreamID, {"sinkBufferUnderrunCount", "sinkEndOfData"}, &got, &error));
  EXPECT_TRUE(got.empty());
}

TEST_F(Device, KeepsTheActiveFormatWhenTheIndexIsOutOfRange) {
  // The order of the steps matters. Bad values come both before and after 2 is stored, which tells
  // keeping the old index from falling back to 0. With five formats 4 is the last valid index and
  // 5 the first invalid one; the string "1" fails by its type. Setting a bad value still reports
  // success.
  for (auto stream : {Tavio::sourceStreamID, Tavio::sinkStreamID}) {
    // index set -> index read back afterwards
    const std::vector<std::pair<PropertyValue, int64_t>> steps{
        {int64_t(5), 0}, {int64_t(-1), 0}, {int64_t(2), 2}, {int64_t(5), 2},
        {int64_t(-1), 2}, {std::string("1"), 2}, {int64_t(4), 4}, {int64_t(0), 0}};
    for (const auto& [value, expected] : steps) {
      Properties p;
      p["activeFormatIndex"] = value;
      std::string error;
      ASSERT_TRUE(client->setProperties(stream, p, &error)) << error;
      EXPECT_EQ(activeIndex(stream), expected) << stream;
    }
  }
}

TEST_F(Device, PublishesStartsMinusStopsOfTheOutputStreamNeverBelowZero) {
  std::string pushed;
  client->setPropertyListener([&](const std::string&, const Properties& values) {
    pushed = std::get<std::string>(values.at(std::string(Tavio::clientsProperty)));
  });
  // The fifth step stops a stream whose count is already 0. The start after it must give 1; had
  // the count gone to -1 unseen, it would give 0.
  const std::vector<std::pair<bool, std::string>> steps{
      {true, "1"}, {true, "2"}, {false, "1"}, {false, "0"}, {false, "0"}, {true, "1"}, {false, "0"}};
  for (const auto& [start, expected] : steps) {
    start ? readerStarts() : readerStops();
    settle();
    EXPECT_EQ(clientCount(), expected);
    EXPECT_EQ(pushed, expected);  // the change notice arrived before the answer
  }
}

TEST_F(Device, PassesAFrameOfTheChosenSizeThroughWithoutCopyingIt) {
  readerChooses(0);
  readerStarts();
  startPushing();
  // Every channel but alpha depends on the position, so shifted, swapped or scaled rows would show
  // up in the samples below.
  auto paint = [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
  };
  auto sentBefore = recorder.count();
  auto buffer = push(1280, 720, paint);
  // The width alone proves nothing, since the placeholder is 1280 wide too. The last pixel's red
  // is (1279 ^ 719) % 256 = 48 in the pushed frame but 11 in the placeholder.
  ASSERT_TRUE(eventually([&] {
    auto f = recorder.last();
    return recorder.count() > sentBefore && f->width == 1280 && pixel(*f, 1279, 719)[2] == (1279 ^ 719) % 256;
  }));
  auto frame = recorder.last();
  ASSERT_EQ(frame->height, 720);
  for (auto [x, y] : {std::pair{0, 0}, {1279, 0}, {640, 360}, {1279, 719}, {17, 700}}) {
    auto expected = paint(x, y);
    // An exact match, alpha included, is possible because the frame does not go through the
    // scaler.
    EXPECT_EQ(0, std::memcmp(pixel(*frame, x, y), expected.data(), 4)) << x << "," << y;
  }
  // The frame the reader got is the client's shared memory itself: a change shows through.
  buffer->data[0] = 77;
  EXPECT_EQ(frame->data[0], 77);
}

TEST_F(Device, ScalesUpToFillALargerChosenSize) {
  readerChooses(1);
  readerStarts();
  startPushing();
  // Four quadrants of flat colour; the scaled picture keeps them, filling 1920 x 1080.
  auto quadrant = [](int x, int y) -> std::array<uint8_t, 4> {
    // The right half adds 1 and the lower half 2: (640, 0) gives 1, (0, 360) gives 2 and (1279,
    // 719) gives 3.
    int q = (x >= 640) + 2 * (y >= 360);
    static const std::array<std::array<uint8_t, 4>, 4> colours{
        {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {90, 90, 90, 255}}};
    return colours[size_t(q)];
  };
  push(1280, 720, quadrant);
  // Until then the reader sees the placeholder.
  ASSERT_TRUE(eventually([&] {
    auto f = recorder.last();
    return f && f->width == 1920 && near(pixel(*f, 1440, 810), {90, 90, 90, 255});
  }));
  auto frame = recorder.last();
  ASSERT_EQ(frame->height, 1080);
  // Each point maps back to the source by 2 / 3, so (1440, 810) is checked against (960, 540),
  // quadrant 3. All points lie well away from the quadrant borders, where the bilinear filter
  // mixes colours.
  for (auto [x, y] : {std::pair{0, 0}, {1919, 0}, {0, 1079}, {1919, 1079}, {480, 270}, {1440, 810}}) {
    EXPECT_TRUE(near(pixel(*frame, x, y), quadrant(x * 2 / 3, y * 2 / 3))) << x << "," << y;
  }
}

TEST_F(Device, LetterboxesAFourByThreeFrameIntoSixteenByNine) {
  readerChooses(0);
  readerStarts();
  startPushing();
  pushColour(640, 480, {30, 140, 220, 255});
  ASSERT_TRUE(eventually([&] {
    auto f = recorder.last();
    return f && f->width == 1280 && near(pixel(*f, 640, 360), {30, 140, 220, 255});
  }));
  auto frame = recorder.last();
  // 640 x 480 scaled by 720 / 480 is 960 wide: black bars of (1280 - 960) / 2 on each side.
  const int bar = (1280 - 640 * 720 / 480) / 2;
  const std::array<uint8_t, 4> black{0, 0, 0, 255}, colour{30, 140, 220, 255};
  // With bar = 160 the picture covers x = 160 to 1119. The bars are filled, not scaled, so they
  // must match exactly right up to 159 and from 1120 on. The colour is checked from 161 to 1118,
  // which leaves out the outermost column on each side.
  for (int y : {0, 359, 719}) {
    for (int x : {0, bar - 1, 1280 - bar, 1279}) EXPECT_EQ(0, std::memcmp(pixel(*frame, x, y), black.data(), 4)) << x;
    for (int x : {bar + 1, 640, 1280 - bar - 2}) EXPECT_TRUE(near(pixel(*frame, x, y), colour)) << x;
  }
}

TEST_F(Device, ReusesScaledBuffersUntilTheSizeChanges) {
  readerChooses(0);
  readerStarts();
  startPushing();
  ASSERT_TRUE(eventually([&] { return recorder.count() >= 1; }));
  // Nothing has been pushed yet, so the first frame sent is the placeholder; its address keeps it
  // out of the sets below.
  const uint8_t* placeholder = recorder.sent()[0].data;
  auto scaledFrames = [&](int32_t width) {
    std::set<const uint8_t*> seen;
    for (const auto& s : recorder.sent())
      if (s.width == width && s.data != placeholder) seen.insert(s.data);
    return seen;
  };
  // 640 x 480 never equals the chosen 1280 x 720, so each of these frames needs a scaled buffer.
  for (int i = 0; i < 8; ++i) {
    pushColour(640, 480, {uint8_t(i), 0, 0, 255});
    settle();
  }
  // The reader keeps the newest frame: two buffers take turns.
  EXPECT_LE(scaledFrames(1280).size(), 2u);
  // Format 2 is 640 x 360, so the 1280 x 720 frames pushed next have to be scaled down into
  // buffers of a new size.
  readerChooses(2);
  for (int i = 0; i < 4; ++i) {
    pushColour(1280, 720, {uint8_t(i), 0, 0, 255});
    settle();
  }
  EXPECT_LE(scaledFrames(640).size(), 2u);
  // Without a lower bound the test would also pass if no scaled frame had arrived at all.
  EXPECT_GE(scaledFrames(640).size(), 1u);
}

TEST_F(Device, ShowsThePlaceholderAtOnceWhileNothingIsPushed) {
  readerChooses(2);
  readerStarts();
  ASSERT_TRUE(eventually([&] { return recorder.count() >= 3; }, 2000ms));
  auto sent = recorder.sent();
  for (const auto& s : sent) {
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 360);
    EXPECT_EQ(s.data, sent[0].data);  // drawn once, sent again
  }
  auto frame = recorder.last();
  // The drawn background in B, G, R, A order: 0.059 * 255 rounds to 15 and 0.043 * 255 to 11. At
  // 640 x 360 the glow's radius is 0.45 * 360 = 162 pixels around the middle, so it does not reach
  // the corners.
  const std::array<uint8_t, 4> background{15, 11, 11, 255};
  EXPECT_EQ(0, std::memcmp(pixel(*frame, 0, 0), background.data(), 4));
  EXPECT_EQ(0, std::memcmp(pixel(*frame, 639, 359), background.data(), 4));
}

TEST_F(Device, BringsThePlaceholderBackAboutASecondAfterTheLastFrame) {
  readerChooses(2);
  readerStarts();
  startPushing();
  ASSERT_TRUE(eventually([&] { return recorder.count() >= 1; }));
  const uint8_t* placeholder = recorder.sent()[0].data;
  SteadyClock::time_point lastPush;
  // The pushing lasts at least 14 * 30 = 420 ms from the first frame to the last. A wait counted
  // from the first frame instead of the latest would therefore end too early for the lower limit
  // below.
  for (int i = 0; i < 15; ++i) {
    pushColour(640, 360, {200, 200, 200, 255});
    lastPush = SteadyClock::now();
    std::this_thread::sleep_for(30ms);
  }
  // Placeholder frames sent before the pushing began must not pass for its return, so the search
  // starts after everything recorded so far.
  auto pushedFrom = recorder.count();
  ASSERT_TRUE(eventually(
      [&] {
        auto sent = recorder.sent();
        return sent.size() > pushedFrom && sent.back().data == placeholder;
      },
      3000ms));
  auto sent = recorder.sent();
  SteadyClock::time_point back;
  // Polling may notice the change only after several placeholder frames; the first of them gives
  // the true time.
  for (size_t i = pushedFrom; i < sent.size(); ++i)
    if (sent[i].data == placeholder) {
      back = sent[i].at;
      break;
    }
  auto gap = std::chrono::duration<double>(back - lastPush).count();
  // Due between 1.0 and 1.2 s; the margins absorb a loaded machine.
  EXPECT_GE(gap, 0.99);
  EXPECT_LE(gap, 1.6);
}

TEST_F(Device, ShowsThePlaceholderSoonAfterTheInputStreamStops) {
  readerChooses(2);
  readerStarts();
  startPushing();
  for (int i = 0; i < 5; ++i) pushColour(640, 360, {200, 200, 200, 255});
  auto before = recorder.count();
  std::string error;
  ASSERT_TRUE(client->stopStream(Tavio::sinkStreamID, &error));
  auto stopped = SteadyClock::now();
  ASSERT_TRUE(eventually([&] {
    auto sent = recorder.sent();
    // A blue value of 15 in the corner is the placeholder's background; the pushed frames have 200
    // there.
    return sent.size() > before && sent.back().data != nullptr && pixel(*recorder.last(), 0, 0)[0] == 15;
  }));
  // At the next tick, not a second later.
  EXPECT_LT(SteadyClock::now() - stopped, 800ms);
}

TEST_F(Device, TheTimerRunsOnlyWhileSomeoneReads) {
  readerStarts();
  ASSERT_TRUE(eventually([&] { return recorder.count() >= 1; }));
  readerStops();
  // A tick already under way has to be counted before the quiet period starts, or it would look
  // like a timer still running.
  settle();
  auto after = recorder.count();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(recorder.count(), after);
  // Starting again shows that the stop only paused the placeholder and that a later reader gets it
  // too.
  readerStarts();
  EXPECT_TRUE(eventually([&] { return recorder.count() > after; }));
}

TEST_F(Device, DrainsPushedFramesWhileNobodyReads) {
  startPushing();
  // Six frames are more than the input queue's size of 2, so they get through only if the
  // extension keeps emptying it without a reader.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(pushColour(1280, 720, {1, 2, 3, 255}));
  EXPECT_EQ(client->queueCount(), 0);
  // With no reader not even the placeholder is sent.
  EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(Device, ASecondExtensionCannotAddTheSameDevice) {
  std::string error;
  // The fixture's provider already holds this device, so the second one gets as far as addDevice
  // and fails there. The prefix checked below tells that from a failure to create the device
  // source.
  auto second = ProviderSource::create(&error);
  EXPECT_FALSE(second);
  EXPECT_EQ(error.rfind("cannot add device: ", 0), 0u) << error;
}

}  // namespace
}  // namespace tavio::camera
