/*
 * Drives the plugin as a client of its method channel does, by method name and argument map, then
 * compares the reply with the state left behind in the plugin's pipeline. PluginHarness supplies a
 * plugin and a texture registry for a test; call gives the whole reply, errors included, and
 * result gives just the value. Where a method cannot set up the state that is needed, the tests
 * reach the pipeline directly. Notifications are delivered by the main thread's event loop, so
 * tests that expect one must pump it. The final test does without the harness and loads the plugin
 * from its shared library.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include "plugin_harness.h"
#include "toolkit/plugin_loader.h"

using testsupport::PluginHarness;
using toolkit::Bytes;
using toolkit::List;
using toolkit::Map;
using toolkit::MethodReply;
using toolkit::Value;
using Kind = MethodReply::Kind;

namespace {

// Argument values that are not maps, or maps whose values have the wrong types.
std::vector<Value> OddArguments() {
  // The map in the last entry has the right keys with the wrong types, so each of its values must
  // be passed over like a missing one: the text "no" does not count as false.
  return {Value(), Value(List{1, 2, 3}), Value("textureId"), Value(5),
          Value(Map{{"textureId", "3"}, {"enabled", "no"}, {"maxSide", List{}}, {"path", 7}})};
}

}  // namespace

TEST(PluginChannelTest, UnknownMethodIsNotImplemented) {
  PluginHarness h;
  EXPECT_EQ(h.call("noSuchMethod").kind, Kind::notImplemented);
  // Method names are matched by case, so the capital letter makes this unknown although its
  // arguments are well formed.
  EXPECT_EQ(h.call("AttachSource", Value(Map{{"textureId", 1}})).kind, Kind::notImplemented);
}

TEST(PluginChannelTest, OddArgumentsTakeTheDefaults) {
  for (const Value& odd : OddArguments()) {
    PluginHarness h;
    // The state is moved away from the defaults first, so that falling back to them shows: preview
    // off against the default on, a side of 300 against 0, and source 4 attached and active.
    h.plugin->pipeline().AttachSource(4);
    h.plugin->pipeline().SetPreviewEnabled(false);
    h.plugin->pipeline().SetPreviewMaxSide(300);
    const tavio::PipelineConfig before = h.plugin->pipeline().config();

    EXPECT_EQ(h.result("attachSource", odd), Value(false));
    EXPECT_TRUE(h.result("setPreviewEnabled", odd).isNull());
    EXPECT_TRUE(h.plugin->pipeline().preview_enabled());  // default true
    EXPECT_TRUE(h.result("setPreviewMaxSide", odd).isNull());
    EXPECT_EQ(h.plugin->pipeline().preview_max_side(), 0);  // default 0
    EXPECT_TRUE(h.result("configure", odd).isNull());
    // With no usable key there is nothing to merge, and the configuration stays as it was.
    EXPECT_EQ(h.plugin->pipeline().config(), before);
    EXPECT_TRUE(h.result("setOverlay", odd).isNull());
    EXPECT_TRUE(h.plugin->pipeline().overlay().empty());
    EXPECT_TRUE(h.result("detachSource", odd).isNull());  // default -1: nothing attached under it
    EXPECT_NE(h.plugin->pipeline().FindSource(4), nullptr);
    EXPECT_TRUE(h.result("setActiveSource", odd).isNull());
    // The call is not ignored: the default id of -1 is stored, which takes the active role from
    // source 4 though that source stays attached.
    EXPECT_EQ(h.plugin->pipeline().active_source(), -1);

    // A recording path has no default, so this is the one call in the loop that ends in an error.
    // The number 7 given as path is treated as if it were absent.
    MethodReply recording = h.call("startRecording", odd);
    EXPECT_EQ(recording.kind, Kind::error);
    EXPECT_EQ(recording.error.code, "record");
    EXPECT_EQ(recording.error.message, std::optional<std::string>("path is required"));
    EXPECT_EQ(h.result("stats", odd).asMap().find("activeSource")->asInt(), -1);
  }
}

TEST(PluginChannelTest, AttachSourceWithoutAnEngineRepliesFalse) {
  PluginHarness h;
  // Without an engine the answer is the same for a zero, a negative, a text or a fractional id: a
  // plain false, not an error.
  for (const Value& id : {Value(0), Value(5), Value(-1), Value("2"), Value(1.0)}) {
    EXPECT_EQ(h.result("attachSource", Value(Map{{"textureId", id}})), Value(false));
  }
  // A refused attach must leave no source behind and must not make one active.
  EXPECT_EQ(h.plugin->pipeline().FindSource(0), nullptr);
  EXPECT_EQ(h.plugin->pipeline().active_source(), -1);
  EXPECT_EQ(h.result("stats").asMap().find("frameTap")->asBool(), false);
}

TEST(PluginChannelTest, DetachOfAnUnknownIdChangesNothing) {
  PluginHarness h;
  // Attached on the pipeline itself, because attachSource replies false when there is no engine.
  // Source 2 comes first and so is the active one.
  h.plugin->pipeline().AttachSource(2);
  h.plugin->pipeline().AttachSource(6);
  EXPECT_TRUE(h.result("detachSource", Value(Map{{"textureId", 9}})).isNull());
  EXPECT_NE(h.plugin->pipeline().FindSource(2), nullptr);
  EXPECT_NE(h.plugin->pipeline().FindSource(6), nullptr);
  EXPECT_EQ(h.plugin->pipeline().active_source(), 2);
  // Now the active source goes, and 6 is the one left to take its place.
  EXPECT_TRUE(h.result("detachSource", Value(Map{{"textureId", 2}})).isNull());
  EXPECT_EQ(h.plugin->pipeline().active_source(), 6);
  // An id that is not attached is stored all the same.
  EXPECT_TRUE(h.result("setActiveSource", Value(Map{{"textureId", 42}})).isNull());
  EXPECT_EQ(h.plugin->pipeline().active_source(), 42);
}

TEST(PluginChannelTest, CreatePreviewTextureTwiceKeepsOneTexture) {
  PluginHarness h;
  const Value first = h.result("createPreviewTexture");
  ASSERT_TRUE(first.isInt());
  EXPECT_TRUE(h.textures.contains(first.asInt()));
  // Switched off between the two calls, so that the second one has to switch it on again while
  // returning the same id.
  EXPECT_TRUE(h.result("setPreviewEnabled", Value(Map{{"enabled", false}})).isNull());
  EXPECT_FALSE(h.plugin->pipeline().preview_enabled());
  EXPECT_EQ(h.result("createPreviewTexture"), first);
  EXPECT_TRUE(h.plugin->pipeline().preview_enabled());  // re-enabled
  // Only one registration happened: the next id handed out follows the first directly.
  struct Nothing : toolkit::PixelProvider {
    // Supplies no pixels; the object is needed only to draw the next id from the registry.
    bool copyPixels(toolkit::PixelBuffer&) override { return false; }
  } other;
  EXPECT_EQ(h.textures.registerTexture(&other), first.asInt() + 1);
}

TEST(PluginChannelTest, PreviewSettings) {
  PluginHarness h;
  struct Case {
    Value maxSide;
    int32_t stored;
  };
  // A fractional side is cut, not rounded: 960.7 becomes 960. A negative one becomes 0.
  for (const Case& c : std::vector<Case>{{Value(-5), 0}, {Value(640), 640}, {Value(0), 0}, {Value(960.7), 960}}) {
    EXPECT_TRUE(h.result("setPreviewMaxSide", Value(Map{{"maxSide", c.maxSide}})).isNull());
    EXPECT_EQ(h.plugin->pipeline().preview_max_side(), c.stored);
  }
  // The integer 0 is accepted as false here, unlike the text "no" among the odd arguments, which
  // gives the default.
  EXPECT_TRUE(h.result("setPreviewEnabled", Value(Map{{"enabled", 0}})).isNull());
  EXPECT_FALSE(h.plugin->pipeline().preview_enabled());
}

TEST(PluginChannelTest, PreviewNotificationsAreCoalesced) {
  PluginHarness h;
  const std::int64_t id = h.result("createPreviewTexture").asInt();
  // Connected before the first frame is published, so that no notification can be missed.
  QSignalSpy spy(&h.textures, &toolkit::QtTextureRegistry::frameAvailable);

  // Many preview frames while the main thread is busy: one notification.
  std::thread writer([&] {
    for (int n = 0; n < 50; ++n) {
      // Every byte of picture n is n, so the last of the 50 pictures is recognised by the value
      // 49.
      const std::vector<uint8_t> picture(4 * 2 * 4, static_cast<uint8_t>(n));
      h.plugin->pipeline().PublishPreview(picture.data(), 4, 2);
    }
  });
  // The main thread waits here without running its event loop, so all 50 frames are published
  // before the first notification can be delivered.
  writer.join();
  // Delivers what is queued, and goes on long enough for a surplus notification to show in the
  // count.
  testsupport::pump(std::chrono::milliseconds(100));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toLongLong(), id);

  toolkit::PixelBuffer buffer;
  ASSERT_TRUE(h.textures.copyPixels(id, buffer));
  EXPECT_EQ(buffer.width, 4);
  EXPECT_EQ(buffer.height, 2);
  EXPECT_EQ(buffer.pixels, std::vector<uint8_t>(4 * 2 * 4, 49));  // the latest frame

  // Once delivered, the next frame notifies again.
  const std::vector<uint8_t> picture(4 * 2 * 4, 1);
  h.plugin->pipeline().PublishPreview(picture.data(), 4, 2);
  EXPECT_TRUE(testsupport::waitUntil([&] { return spy.count() == 2; }));
}

TEST(PluginChannelTest, PreviewTextureHasNothingBeforeTheFirstFrame) {
  PluginHarness h;
  const std::int64_t id = h.result("createPreviewTexture").asInt();
  toolkit::PixelBuffer buffer;
  // The texture is registered, but until a frame is published there is nothing to copy and the
  // provider says so.
  EXPECT_FALSE(h.textures.copyPixels(id, buffer));
}

TEST(PluginChannelTest, ConfigureMergesAndNormalises) {
  PluginHarness h;
  EXPECT_TRUE(h.result("configure", Value(Map{{"adjust", Map{{"gamma", 1.5}}}})).isNull());
  // Starts from the defaults, so the comparison also proves that the other fields, inside adjust
  // and outside it, were left alone.
  tavio::PipelineConfig expected;
  expected.adjust.gamma = 1.5f;
  EXPECT_EQ(h.plugin->pipeline().config(), expected);

  // This call does not mention adjust, so the gamma of 1.5 has to survive it. The height is raised
  // from 30 to 64 and the rate lowered from 500 to 120.
  EXPECT_TRUE(h.result("configure", Value(Map{{"width", 1000}, {"height", 30}, {"fps", 500}})).isNull());
  expected.width = 1000;
  expected.height = 64;
  expected.fps = 120;
  EXPECT_EQ(h.plugin->pipeline().config(), expected);
}

TEST(PluginChannelTest, SetOverlay) {
  PluginHarness h;
  const Bytes pixels(3 * 2 * 4, 200);
  EXPECT_TRUE(h.result("setOverlay", Value(Map{{"rgba", pixels},
                                               {"width", 3},
                                               {"height", 2},
                                               {"x", 10},
                                               {"y", 20},
                                               {"opacity", 0.25}}))
                  .isNull());
  const tavio::Overlay overlay = h.plugin->pipeline().overlay();
  // Overlay pixels are kept as given, whereas background and placeholder images are reordered to
  // B, G, R, A.
  EXPECT_EQ(overlay.rgba, pixels);
  EXPECT_EQ(overlay.x, 10);
  EXPECT_EQ(overlay.y, 20);
  EXPECT_FLOAT_EQ(overlay.opacity, 0.25f);

  // Too few bytes for the stated size: the overlay is removed.
  EXPECT_TRUE(h.result("setOverlay", Value(Map{{"rgba", Bytes(3 * 2 * 4 - 1, 1)}, {"width", 3}, {"height", 2}})).isNull());
  EXPECT_TRUE(h.plugin->pipeline().overlay().empty());

  // Puts a valid overlay back, so that the empty map in the next call has something to remove.
  h.result("setOverlay", Value(Map{{"rgba", pixels}, {"width", 3}, {"height", 2}}));
  EXPECT_FALSE(h.plugin->pipeline().overlay().empty());
  EXPECT_TRUE(h.result("setOverlay", Value(Map{})).isNull());  // no overlay
  EXPECT_TRUE(h.plugin->pipeline().overlay().empty());
}

TEST(PluginChannelTest, HostileNumbersAreCheckedBeforeThePipeline) {
  const int64_t int32_max = std::numeric_limits<int32_t>::max();
  const double nan = std::nan("");
  PluginHarness h;
  tavio::Pipeline& pipeline = h.plugin->pipeline();
  struct Case {
    const char* name;
    const char* method;
    Map args;
    // Checked after the call; it reads the pipeline by reference and so sees the state the call
    // left.
    std::function<bool()> holds;
  };
  const Bytes pixel{1, 2, 3, 4};
  // The sizes are picked to mislead a narrower calculation. int32_max x int32_max x 4 leaves just
  // 4 when cut to 32 bits, which the 8 bytes supplied would satisfy, and 1 << 32 cut to 32 bits is
  // 0. The placeholder case passes 8 bytes for one pixel: the channel wants the exact length,
  // though the pipeline alone would take the surplus.
  const std::vector<Case> cases{
      {"overlay whose size overflows", "setOverlay",
       Map{{"rgba", Bytes(8, 1)}, {"width", int32_max}, {"height", int32_max}},
       [&] { return pipeline.overlay().empty(); }},
      {"overlay far off the output", "setOverlay",
       Map{{"rgba", pixel}, {"width", 1}, {"height", 1}, {"x", std::numeric_limits<int32_t>::min()}, {"opacity", nan}},
       [&] {
         // The smallest int32 is clamped to the offset bound, the missing y becomes 0 and an
         // opacity that is not a number gives way to 1.
         const tavio::Overlay overlay = pipeline.overlay();
         return overlay.x == -tavio::kMaxOverlayOffset && overlay.y == 0 && overlay.opacity == 1.0f;
       }},
      {"background past the side bound", "setBackgroundImage",
       Map{{"rgba", pixel}, {"width", int64_t{1} << 32}, {"height", 1}},
       [&] { return pipeline.background_image().pixels.empty(); }},
      {"placeholder with extra bytes", "setPlaceholder", Map{{"rgba", Bytes(8, 1)}, {"width", 1}, {"height", 1}},
       [&] { return pipeline.placeholder().pixels.empty(); }},
      {"output past the bound", "configure", Map{{"width", 1e12}, {"height", 1e12}, {"rotation", 45}},
       [&] {
         // Each side has its own upper limit, so 1e12 by 1e12 ends as two different numbers; a
         // rotation of 45 falls back to 0.
         const tavio::PipelineConfig config = pipeline.config();
         return config.width == tavio::kMaxOutputSide && config.height == 4320 && config.rotation == 0;
       }},
      {"picture-in-picture rectangle", "configure",
       Map{{"pipRect", List{nan, 0, 0, 0}}, {"crop", List{-1e300, 0, 1e300, 1}}},
       [&] {
         // The two rectangles are handled differently: one holding a NaN is replaced by the
         // default, while huge finite values are clamped, -1e300 to 0 and 1e300 to 1.
         const tavio::PipelineConfig config = pipeline.config();
         return config.pipRect == tavio::PipelineConfig{}.pipRect && config.crop == tavio::NormRect{0, 0, 1, 1};
       }},
  };
  for (const Case& c : cases) {
    // A valid asset first, so that clearing it shows.
    pipeline.SetBackgroundImage(pixel, 1, 1);
    pipeline.SetPlaceholder(pixel, 1, 1);
    pipeline.SetOverlay(tavio::Overlay{pixel, 1, 1, 0, 0, 1.0f});
    // Bad numbers are corrected or dropped quietly: the reply is a plain null, not an error.
    EXPECT_TRUE(h.result(c.method, Value(c.args)).isNull()) << c.name;
    EXPECT_TRUE(c.holds()) << c.name;
  }
}

TEST(PluginChannelTest, BackgroundAndPlaceholderImages) {
  PluginHarness h;
  const Bytes rgba{1, 2, 3, 4};
  EXPECT_TRUE(h.result("setBackgroundImage", Value(Map{{"rgba", rgba}, {"width", 1}, {"height", 1}})).isNull());
  // Red and blue change places, and the alpha of 4 is stored as 255.
  EXPECT_EQ(h.plugin->pipeline().background_image().pixels, (std::vector<uint8_t>{3, 2, 1, 255}));
  EXPECT_TRUE(h.result("setPlaceholder", Value(Map{{"rgba", rgba}, {"width", 1}, {"height", 1}})).isNull());
  EXPECT_EQ(h.plugin->pipeline().placeholder().pixels, (std::vector<uint8_t>{3, 2, 1, 255}));
  // Two pixels need 8 bytes and 4 are given, so the image set above is cleared, not kept.
  h.result("setBackgroundImage", Value(Map{{"rgba", rgba}, {"width", 2}, {"height", 1}}));
  EXPECT_TRUE(h.plugin->pipeline().background_image().pixels.empty());
  // Arguments that are not a map clear the placeholder as well.
  h.result("setPlaceholder", Value(List{}));
  EXPECT_TRUE(h.plugin->pipeline().placeholder().pixels.empty());
}

TEST(PluginChannelTest, RecordingErrors) {
  PluginHarness h;
  // A missing, an empty and a non-text path get the same answer; the valid fps beside the last one
  // makes no difference.
  for (const Value& args : {Value(Map{}), Value(Map{{"path", ""}}), Value(Map{{"path", 5}, {"fps", 30}})}) {
    MethodReply reply = h.call("startRecording", args);
    ASSERT_EQ(reply.kind, Kind::error);
    EXPECT_EQ(reply.error.code, "record");
    EXPECT_EQ(reply.error.message, std::optional<std::string>("path is required"));
    EXPECT_TRUE(reply.error.details.isNull());
  }
  // The file cannot be made: the system's text, which names it.
  const std::string unreachable = "/nonexistent-folder/tavio-test.mp4";
  MethodReply failed = h.call("startRecording", Value(Map{{"path", unreachable}}));
  ASSERT_EQ(failed.kind, Kind::error);
  EXPECT_EQ(failed.error.code, "record");
  EXPECT_NE(failed.error.message.value_or("").find(unreachable), std::string::npos);
  // A start that failed must not leave the plugin believing that it is recording.
  EXPECT_FALSE(h.result("stats").asMap().find("recording")->asBool());

  // A second start while recording is refused; stopping before any frame leaves no file.
  char folder[] = "/tmp/tavio-channel-record-XXXXXX";
  // mkdtemp writes the generated name over the X characters, so the template has to be a writable
  // array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/movie.mp4";
  EXPECT_EQ(h.result("startRecording", Value(Map{{"path", path}, {"bitrateKbps", 1000}})), Value(true));
  EXPECT_TRUE(h.result("stats").asMap().find("recording")->asBool());
  // A different path is used, so the refusal comes from the running recording and not from the
  // file.
  MethodReply again = h.call("startRecording", Value(Map{{"path", path + ".2"}}));
  ASSERT_EQ(again.kind, Kind::error);
  EXPECT_EQ(again.error.code, "record");
  EXPECT_EQ(again.error.message, std::optional<std::string>("Already recording"));
  EXPECT_TRUE(h.result("stopRecording").isNull());
  const Map stats = h.result("stats").asMap();
  EXPECT_FALSE(stats.find("recording")->asBool());
  EXPECT_EQ(stats.find("recordSeconds")->asDouble(), 0.0);
  // The folder is looked at only after the plugin has ended, so that a file left by its teardown
  // would be noticed too.
  h.endPlugin();
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

TEST(PluginChannelTest, SnapshotAndSegmenterErrors) {
  PluginHarness h;
  // No source has delivered a picture in this harness, so there is nothing to save and the path is
  // not at fault.
  MethodReply snapshot = h.call("snapshot", Value(Map{{"path", "/tmp/tavio-test.png"}}));
  ASSERT_EQ(snapshot.kind, Kind::error);
  EXPECT_EQ(snapshot.error.code, "snapshot");
  EXPECT_EQ(snapshot.error.message, std::optional<std::string>("No frame yet"));
  MethodReply segmenter = h.call("loadSegmenter", Value(Map{{"path", "/nonexistent.tflite"}}));
  ASSERT_EQ(segmenter.kind, Kind::error);
  EXPECT_EQ(segmenter.error.code, "segmenter");
  // Just the presence of a text is checked, not its wording.
  EXPECT_NE(segmenter.error.message.value_or(""), "");
}

TEST(PluginChannelTest, VirtualCameraStatusWithoutTheDevice) {
  // An empty runtime directory of its own: no camera device is served there.
  char dir[] = "/tmp/tavio-plugin-channel-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = getenv("XDG_RUNTIME_DIR");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_RUNTIME_DIR", dir, 1);
  {
    // Created after the variable is set, and destroyed at the end of this block, before the
    // variable is restored and the folder removed. The plugin therefore sees the empty directory
    // for its whole life.
    PluginHarness h;
    const Map status = h.result("virtualCameraStatus").asMap();
    std::vector<std::string> keys;
    for (const auto& [key, value] : status) keys.push_back(key);
    // Comparing vectors checks the order of the keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"loaded", "registered", "running", "connected", "dllPath",
                                               "awaitingApproval", "error"}));
    EXPECT_EQ(*status.find("loaded"), Value(true));
    for (const char* key : {"registered", "running", "connected", "awaitingApproval"}) {
      EXPECT_EQ(*status.find(key), Value(false)) << key;
    }
    // The extension installed beside the running executable.
    const std::string path = status.find("dllPath")->asString();
    // Searching from the end makes the result independent of where the build lives. If the folder
    // were absent, rfind would give npos and substr would throw, which fails the test.
    EXPECT_EQ(path.substr(path.rfind("/libexec/")), "/libexec/tavio/tavio-camera");
    EXPECT_EQ(*status.find("error"), Value(""));
    // Stopping a camera that was never started is accepted and replies null.
    EXPECT_TRUE(h.result("stopVirtualCamera").isNull());
  }
  if (saved) {
    setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  } else {
    // The variable did not exist before, so it is removed; setting it to an empty text would be a
    // different state.
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::remove_all(dir);
}

TEST(PluginChannelTest, StatsKeysAndTypes) {
  PluginHarness h;
  const Map stats = h.result("stats").asMap();
  struct Key {
    const char* name;
    // Points to the Value method that tests for the expected type, so a single loop can check keys
    // of different types.
    bool (Value::*is)() const;
  };
  const std::vector<Key> expected{
      {"inFps", &Value::isDouble},        {"outFps", &Value::isDouble},        {"processMs", &Value::isDouble},
      {"sourceWidth", &Value::isInt},     {"sourceHeight", &Value::isInt},     {"vcamRunning", &Value::isBool},
      {"vcamConnected", &Value::isBool},  {"recording", &Value::isBool},       {"recordSeconds", &Value::isDouble},
      {"segmenter", &Value::isBool},      {"activeSource", &Value::isInt},     {"frameTap", &Value::isBool}};
  // Has to stop the test on a mismatch, because the loop below uses the position in stats as an
  // index into expected.
  ASSERT_EQ(stats.size(), expected.size());
  size_t i = 0;
  for (const auto& [key, value] : stats) {
    EXPECT_EQ(key, expected[i].name);
    EXPECT_TRUE((value.*expected[i].is)()) << key;
    ++i;
  }
  EXPECT_EQ(*stats.find("activeSource"), Value(std::int64_t{-1}));
  EXPECT_EQ(*stats.find("frameTap"), Value(false));
}

TEST(PluginChannelTest, TeardownUnregistersThePreviewAndTheHandler) {
  PluginHarness h;
  const std::int64_t id = h.result("createPreviewTexture").asInt();
  ASSERT_TRUE(h.textures.contains(id));
  // Ends the plugin while the harness keeps its registry and messenger, so both can still be asked
  // what is left.
  h.endPlugin();
  EXPECT_FALSE(h.textures.contains(id));
  // noHandler means that nobody listens on the channel any more; an unknown method on a live
  // plugin gives notImplemented.
  EXPECT_EQ(h.call("stats").kind, Kind::noHandler);
}

TEST(PluginChannelTest, TheSharedLibraryRegistersOnTheChannel) {
  toolkit::QtMessenger messenger;
  toolkit::QtTextureRegistry textures;
  toolkit::MethodChannel client(messenger, "tavio_native");
  auto call = [&](const std::string& method, Value args) {
    // The reply comes through a callback, so it is collected here while waitUntil waits for it. If
    // none has come by the end of the wait, the call reads as noHandler.
    std::optional<MethodReply> got;
    client.invokeMethod(method, std::move(args), [&](MethodReply reply) { got = std::move(reply); });
    testsupport::waitUntil([&] { return got.has_value(); });
    return got.value_or(MethodReply::noHandler());
  };
  {
    // The registration lasts as long as this registrar: once the block ends, the same client must
    // find no handler.
    toolkit::QtPluginRegistrar registrar(messenger, textures);
    std::string error;
    // The entry point is looked up in the library by its name, so this text has to match the
    // exported function exactly.
    ASSERT_TRUE(toolkit::loadPlugin(TAVIO_NATIVE_PLUGIN_PATH, "TavioNativePluginRegisterWithRegistrar", registrar,
                                    &error))
        << error;
    MethodReply stats = call("stats", {});
    ASSERT_EQ(stats.kind, Kind::success);
    EXPECT_EQ(*stats.result.asMap().find("activeSource"), Value(std::int64_t{-1}));
    // The error text matches the one seen through the harness, which shows that real calls reach
    // the plugin inside the library.
    MethodReply recording = call("startRecording", Value(Map{}));
    EXPECT_EQ(recording.error.message, std::optional<std::string>("path is required"));
    const Value preview = call("createPreviewTexture", {}).result;
    ASSERT_TRUE(preview.isInt());
    EXPECT_TRUE(textures.contains(preview.asInt()));
  }
  EXPECT_EQ(call("stats", {}).kind, Kind::noHandler);
}
