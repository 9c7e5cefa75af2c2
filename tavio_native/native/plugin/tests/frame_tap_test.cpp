// The frame tap against a stand-in engine library that this process loads itself. Runs in its own
// process: once loaded, the engine's symbol stays visible.
#include <dlfcn.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>

#include "plugin_harness.h"

using tavio::SourceFrame;
using testsupport::PluginHarness;
using toolkit::List;
using toolkit::Map;
using toolkit::Value;

namespace {

struct Engine {
  bool (*deliver)(int64_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t) = nullptr;
  bool (*hasSink)(int64_t) = nullptr;
  int (*setCalls)() = nullptr;
  bool (*hasTarget)(int64_t) = nullptr;
  const uint8_t* (*deliverWritten)(int64_t, int32_t, int32_t, uint8_t) = nullptr;
};

// Nothing here calls dlclose, so the library and its state outlive each test. Later calls get the
// same loaded library back, which is why tests compare setCalls() with an earlier reading rather
// than with a fixed number.
Engine LoadEngine() {
  // RTLD_GLOBAL puts the engine's symbols in the process-wide scope, where a dlsym(RTLD_DEFAULT,
  // ...) lookup finds them. With RTLD_LOCAL only lookups through this handle would succeed.
  void* handle = dlopen(TAVIO_TEST_ENGINE_PATH, RTLD_NOW | RTLD_GLOBAL);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
  // function with a result.
  EXPECT_NE(handle, nullptr) << dlerror();
  Engine engine;
  if (handle == nullptr) return engine;
  engine.deliver = reinterpret_cast<decltype(engine.deliver)>(dlsym(handle, "TestEngineDeliver"));
  engine.hasSink = reinterpret_cast<decltype(engine.hasSink)>(dlsym(handle, "TestEngineHasSink"));
  engine.setCalls = reinterpret_cast<decltype(engine.setCalls)>(dlsym(handle, "TestEngineSetCalls"));
  engine.hasTarget = reinterpret_cast<decltype(engine.hasTarget)>(dlsym(handle, "TestEngineHasTarget"));
  engine.deliverWritten =
      reinterpret_cast<decltype(engine.deliverWritten)>(dlsym(handle, "TestEngineDeliverWritten"));
  return engine;
}

// Takes a Value rather than an integer so that tests can also pass ids of the wrong type.
Value Id(Value id) { return Value(Map{{"textureId", std::move(id)}}); }

}  // namespace

TEST(FrameTapTest, FrameTapIsFoundOnceTheEngineIsLoaded) {
  // The not-yet-loaded state cannot be restored within a process, so this test is only meaningful
  // when it runs before the others that load the engine.
  if (dlsym(RTLD_DEFAULT, "TavioSetFrameSink") != nullptr) GTEST_SKIP() << "engine already loaded by another test";
  PluginHarness h;
  EXPECT_EQ(*h.result("stats").asMap().find("frameTap"), Value(false));
  EXPECT_EQ(h.result("attachSource", Id(0)), Value(false));
  EXPECT_EQ(*h.result("stats").asMap().find("frameTap"), Value(false));  // still looked for, still missing

  // Only the side effect of loading matters, so the returned pointers are dropped. The harness is
  // still the one that saw two failed lookups, which shows that a miss is not remembered.
  LoadEngine();
  EXPECT_EQ(*h.result("stats").asMap().find("frameTap"), Value(true));
  EXPECT_EQ(h.result("attachSource", Id(0)), Value(true));
}

TEST(FrameTapTest, AttachSourceIds) {
  Engine engine = LoadEngine();
  PluginHarness h;
  EXPECT_EQ(h.result("attachSource", Id(0)), Value(true));  // 0 is a valid id
  EXPECT_TRUE(engine.hasSink(0));
  EXPECT_EQ(h.plugin->pipeline().active_source(), 0);

  const int before = engine.setCalls();
  // A negative number, a string, a null and a list: each must be refused before the engine is
  // called.
  for (const Value& bad : {Value(-1), Value("3"), Value(), Value(List{3})}) {
    EXPECT_EQ(h.result("attachSource", Id(bad)), Value(false));
  }
  EXPECT_EQ(engine.setCalls(), before);  // nothing installed
  EXPECT_FALSE(engine.hasSink(-1));
  EXPECT_EQ(h.plugin->pipeline().FindSource(-1), nullptr);
  // Both "3" and the list {3} contain a 3, so this catches an id that was converted instead of
  // rejected.
  EXPECT_EQ(h.plugin->pipeline().FindSource(3), nullptr);
  h.result("detachSource", Id(0));
}

TEST(FrameTapTest, FramesFlowIntoTheSource) {
  Engine engine = LoadEngine();
  PluginHarness h;
  ASSERT_EQ(h.result("attachSource", Id(12)), Value(true));
  // Rows carry padding: 5 * 4 = 20 bytes of pixels plus 12 unused ones make a pitch of 32, and the
  // buffer holds 96 bytes.
  const int w = 5, h2 = 3, pitch = w * 4 + 12;
  std::vector<uint8_t> frame(static_cast<size_t>(pitch) * h2, 0);
  for (int row = 0; row < h2; ++row) {
    for (int b = 0; b < w * 4; ++b) frame[row * pitch + b] = static_cast<uint8_t>(row + b);
  }
  ASSERT_TRUE(engine.deliver(12, frame.data(), w, h2, pitch, 270));

  auto source = h.plugin->pipeline().FindSource(12);
  ASSERT_NE(source, nullptr);
  {
    std::lock_guard guard(source->lock);
    EXPECT_EQ(source->sequence, 1u);
    EXPECT_EQ(source->latest.rotation, 270);
    ASSERT_NE(source->latest.image, nullptr);
    // Stored rows are packed: 5 * 3 * 4 = 60 bytes, without the 36 bytes of padding.
    ASSERT_EQ(source->latest.image->pixels.size(), static_cast<size_t>(w * h2 * 4));
    // Byte 7 of row 2 is at 2 * 20 + 7 = 47 and must be 2 + 7 = 9. Had the padding been kept,
    // index 47 would be byte 15 of row 1, which holds 16.
    EXPECT_EQ(source->latest.image->pixels[2 * w * 4 + 7], static_cast<uint8_t>(2 + 7));
  }
  const Map stats = h.result("stats").asMap();
  EXPECT_EQ(*stats.find("sourceWidth"), Value(w));
  EXPECT_EQ(*stats.find("sourceHeight"), Value(h2));
  EXPECT_EQ(*stats.find("activeSource"), Value(std::int64_t{12}));

  // Attaching again keeps the source and its counters, and installs the sink again.
  const int before = engine.setCalls();
  EXPECT_EQ(h.result("attachSource", Id(12)), Value(true));
  EXPECT_EQ(engine.setCalls(), before + 1);
  EXPECT_EQ(h.plugin->pipeline().FindSource(12), source);
  EXPECT_EQ(source->sequence, 1u);

  // Detaching removes the sink: the engine no longer delivers.
  EXPECT_TRUE(h.result("detachSource", Id(12)).isNull());
  EXPECT_FALSE(engine.hasSink(12));
  EXPECT_FALSE(engine.deliver(12, frame.data(), w, h2, pitch, 0));
  EXPECT_EQ(h.plugin->pipeline().FindSource(12), nullptr);
  // -1 stands for no active source, since 0 is a valid id.
  EXPECT_EQ(h.plugin->pipeline().active_source(), -1);
}

// The active source must survive a detach meant for another id, so both the engine's sink and the
// pipeline's source for id 1 are checked afterwards.
TEST(FrameTapTest, DetachOfAnUnknownIdOnlyTellsTheEngine) {
  Engine engine = LoadEngine();
  PluginHarness h;
  ASSERT_EQ(h.result("attachSource", Id(1)), Value(true));
  const int before = engine.setCalls();
  EXPECT_TRUE(h.result("detachSource", Id(77)).isNull());
  EXPECT_EQ(engine.setCalls(), before + 1);  // the sink-removal call
  EXPECT_TRUE(engine.hasSink(1));
  EXPECT_NE(h.plugin->pipeline().FindSource(1), nullptr);
  EXPECT_EQ(h.plugin->pipeline().active_source(), 1);
}

TEST(FrameTapTest, TeardownRemovesEverySink) {
  Engine engine = LoadEngine();
  PluginHarness h;
  for (int id : {3, 4, 5}) ASSERT_EQ(h.result("attachSource", Id(id)), Value(true));
  // One id is detached beforehand, so teardown meets both attached sources and one that is already
  // gone.
  h.result("detachSource", Id(4));
  h.endPlugin();
  for (int id : {3, 4, 5}) {
    EXPECT_FALSE(engine.hasSink(id)) << id;
    EXPECT_FALSE(engine.hasTarget(id)) << id;
  }
}

TEST(FrameTapTest, AFrameWrittenIntoLentStorageBecomesTheSourceFrameWithoutACopy) {
  Engine engine = LoadEngine();
  PluginHarness h;
  ASSERT_EQ(h.result("attachSource", Id(31)), Value(true));
  ASSERT_TRUE(engine.hasTarget(31));
  auto source = h.plugin->pipeline().FindSource(31);
  ASSERT_NE(source, nullptr);
  // Copies the frame under the source's lock, so the checks below work on a snapshot that later
  // deliveries do not replace.
  const auto latest = [&] {
    std::lock_guard guard(source->lock);
    return source->latest;
  };

  // Written where the plug-in asked: that very storage is the source's frame, opaque.
  const uint8_t* written = engine.deliverWritten(31, 6, 4, 40);
  ASSERT_NE(written, nullptr);
  SourceFrame first = latest();
  ASSERT_NE(first.image, nullptr);
  EXPECT_EQ(first.image->pixels.data(), written);
  EXPECT_EQ(first.image->width, 6);
  EXPECT_EQ(first.image->height, 4);
  // Index 22 is the third byte of the sixth pixel in the first row, so the fill value is checked
  // beyond the first pixel.
  EXPECT_EQ(first.image->pixels[5 * 4 + 2], 40);
  EXPECT_TRUE(first.opaque);

  // A frame in the engine's own memory is still copied, alpha and all, and the next written one
  // goes to other storage while the first is held.
  std::vector<uint8_t> own(6 * 4 * 4, 7);
  ASSERT_TRUE(engine.deliver(31, own.data(), 6, 4, 6 * 4, 0));
  SourceFrame copied = latest();
  EXPECT_NE(copied.image->pixels.data(), own.data());
  // The pitch equals 6 * 4 = 24, so there is no padding to drop and the whole buffers can be
  // compared.
  EXPECT_EQ(copied.image->pixels, own);
  EXPECT_FALSE(copied.opaque);
  const uint8_t* again = engine.deliverWritten(31, 6, 4, 90);
  EXPECT_NE(again, first.image->pixels.data());
  EXPECT_EQ(latest().image->pixels.data(), again);
  // The second write used 90; still reading 40 here proves that the held frame was not
  // overwritten.
  EXPECT_EQ(first.image->pixels[0], 40);

  // Detached: neither sink nor target is left in the engine.
  h.result("detachSource", Id(31));
  EXPECT_FALSE(engine.hasTarget(31));
  EXPECT_FALSE(engine.hasSink(31));
}

TEST(FrameTapTest, FramesReachThePreviewTextureAndTheSnapshot) {
  Engine engine = LoadEngine();
  PluginHarness h;
  // The spy is connected before any frame is delivered, so the first signal cannot be missed.
  QSignalSpy spy(&h.textures, &toolkit::QtTextureRegistry::frameAvailable);
  const std::int64_t preview = h.result("createPreviewTexture").asInt();
  // 320x180 is exactly five times the 64x36 source in both directions, so the aspect ratio stays
  // the same.
  h.result("configure", Value(Map{{"width", 320}, {"height", 180}}));
  ASSERT_EQ(h.result("attachSource", Id(21)), Value(true));
  std::vector<uint8_t> frame(64 * 36 * 4);
  // One flat colour, so scaling leaves the expected pixel value unchanged.
  for (size_t i = 0; i < frame.size(); i += 4) {
    frame[i] = 10;
    frame[i + 1] = 20;
    frame[i + 2] = 30;
    frame[i + 3] = 255;
  }
  ASSERT_TRUE(engine.deliver(21, frame.data(), 64, 36, 64 * 4, 0));
  // The signal may arrive after deliver() has returned, so the test waits for it instead of
  // checking at once.
  ASSERT_TRUE(testsupport::waitUntil([&] { return spy.count() > 0; }));
  EXPECT_EQ(spy.at(0).at(0).toLongLong(), preview);
  toolkit::PixelBuffer buffer;
  ASSERT_TRUE(h.textures.copyPixels(preview, buffer));
  EXPECT_EQ(buffer.width, 320);
  EXPECT_EQ(buffer.height, 180);
  EXPECT_EQ(std::vector<uint8_t>(buffer.pixels.begin(), buffer.pixels.begin() + 4),
            (std::vector<uint8_t>{10, 20, 30, 255}));

  const std::string path = ::testing::TempDir() + "tavio-frame-tap-snapshot.png";
  EXPECT_EQ(h.result("snapshot", Value(Map{{"path", path}})), Value(true));
  // Opened straight after the reply, so the file must already be there when snapshot reports true.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_EQ(std::vector<unsigned char>(signature, signature + 4), (std::vector<unsigned char>{0x89, 'P', 'N', 'G'}));
  h.result("detachSource", Id(21));
}
