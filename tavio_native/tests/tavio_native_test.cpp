/*
 * Checks the client end of the tavio_native channel: what calls send, and how replies, errors or
 * the lack of a handler turn into results or exceptions. Most tests put a client and a fake
 * plug-in on the same messenger; the fake has to exist before the call, records it and then lets
 * the test's answer function reply. The last two tests leave that setup, one for the process-wide
 * client and one for the plug-in library loaded from disk.
 */
#include "tavio_native/tavio_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "event_loop.h"
#include "toolkit/plugin_loader.h"
#include "toolkit/qt_plugin_registrar.h"

using tavio::app::OutputBitmap;
using tavio::app::OutputSettings;
using tavio::app::PipelineStats;
using tavio::app::RecordingRequest;
using tavio::app::TavioNative;
using tavio::app::TavioNativeException;
using tavio::app::VirtualCameraStatus;
using testsupport::await;
using toolkit::Bytes;
using toolkit::List;
using toolkit::Map;
using toolkit::MethodCall;
using toolkit::MethodResult;
using toolkit::Value;

namespace {

// A stand-in plug-in on a real channel: records every call and answers with `answer`.
struct FakePlugin {
  // The handler keeps this, so the object has to stay where it was built. The destructor removes
  // the handler for the same reason: the messenger outlives the fake, and a later call would reach
  // a dead object.
  explicit FakePlugin(toolkit::Messenger& messenger) : channel(messenger, "tavio_native") {
    channel.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      calls.push_back(call);
      answer(call, *result);
    });
  }
  ~FakePlugin() { channel.setMethodCallHandler(nullptr); }

  toolkit::MethodChannel channel;
  std::vector<MethodCall> calls;
  // By default a call succeeds with no value, which is enough for tests that look only at what was
  // sent.
  std::function<void(const MethodCall&, MethodResult&)> answer = [](const MethodCall&, MethodResult& r) {
    r.success();
  };
};

// Members are built in order and destroyed in reverse, so the messenger exists for the client's
// whole life. Each test gets a fresh pair, and until a FakePlugin is added the channel has no
// handler.
struct ClientTest : ::testing::Test {
  toolkit::QtMessenger messenger;
  TavioNative native{messenger};
};

}  // namespace

TEST_F(ClientTest, WithoutAPluginCallsGiveTheirAbsentResults) {
  EXPECT_FALSE(await(native.attachSource(3)));
  EXPECT_FALSE(await(native.virtualCameraStatus()).running);
  EXPECT_EQ(await(native.virtualCameraStatus()), VirtualCameraStatus{});
  EXPECT_EQ(await(native.createPreviewTexture()), std::nullopt);
  // -2 is what the client returns when nothing answers; codes sent by a plug-in, such as 0, -1 or
  // -3, are passed through as they are.
  EXPECT_EQ(await(native.registerVirtualCamera()), -2);
  EXPECT_EQ(await(native.loadCameraDriver()), -2);
  const PipelineStats stats = await(native.stats());
  EXPECT_EQ(stats.inFps(), 0);
  EXPECT_EQ(stats.outFps(), 0);
  EXPECT_EQ(stats.processMs(), 0);
  EXPECT_EQ(stats.recordSeconds(), 0);
  EXPECT_EQ(stats.sourceWidth(), 0);
  EXPECT_EQ(stats.sourceHeight(), 0);
  EXPECT_FALSE(stats.frameTap());
  EXPECT_FALSE(stats.vcamRunning());
  EXPECT_FALSE(stats.vcamConnected());
  EXPECT_FALSE(stats.recording());
  // Calls without a result complete quietly.
  await(native.detachSource(3));
  await(native.startVirtualCamera());
  await(native.startRecording(RecordingRequest{.path = "/tmp/x.mp4"}));
  await(native.snapshot("/tmp/x.png"));
  await(native.configure(OutputSettings{}));
}

TEST_F(ClientTest, ErrorRepliesBecomeTavioNativeException) {
  FakePlugin plugin(messenger);
  // These three methods get a reply and others get none, so a call added to this test needs a
  // branch here.
  plugin.answer = [](const MethodCall& call, MethodResult& r) {
    if (call.method == "startRecording") r.error("record", "path is required");
    // A code without a message: message() stays empty and what() prints null in its place.
    if (call.method == "snapshot") r.error("snapshot");
    if (call.method == "attachSource") r.error("vcam", "odd", Value(List{1}));
  };
  try {
    await(native.startRecording(RecordingRequest{}));
    // Without FAIL() a call that returned normally would skip the catch block and the test would
    // pass.
    FAIL() << "no exception";
  } catch (const TavioNativeException& e) {
    EXPECT_EQ(e.code(), "record");
    EXPECT_EQ(e.message(), std::optional<std::string>("path is required"));
    EXPECT_STREQ(e.what(), "TavioNativeException(record): path is required");
  }
  try {
    await(native.snapshot(""));
    FAIL() << "no exception";
  } catch (const TavioNativeException& e) {
    EXPECT_EQ(e.code(), "snapshot");
    EXPECT_EQ(e.message(), std::nullopt);
    EXPECT_STREQ(e.what(), "TavioNativeException(snapshot): null");
  }
  EXPECT_THROW(await(native.attachSource(1)), TavioNativeException);
}

TEST_F(ClientTest, NotImplementedIsPassedOn) {
  FakePlugin plugin(messenger);
  plugin.answer = [](const MethodCall&, MethodResult& r) { r.notImplemented(); };
  // A handler that refuses is not the same as no handler: stats() gives empty stats without a
  // plug-in, but throws the toolkit's own exception type here.
  EXPECT_THROW(await(native.stats()), toolkit::MethodNotImplemented);
}

TEST_F(ClientTest, ArgumentsSent) {
  FakePlugin plugin(messenger);
  const QByteArray pixels("\x01\x02\x03\x04", 4);
  OutputBitmap overlay{.rgba = pixels, .width = 1, .height = 1, .x = 5, .y = 6, .opacity = 0.5};
  OutputSettings settings;
  // Only the width is changed, yet the expected arguments are the full settings.toMap(), since
  // configure() sends the unchanged fields as well.
  settings.width = 640;

  // The calls are matched with the expected table by position, so both lists have to stay in the
  // same order.
  await(native.attachSource(7));
  await(native.detachSource(8));
  await(native.setActiveSource(9));
  await(native.createPreviewTexture());
  await(native.setPreviewEnabled(false));
  await(native.setPreviewMaxSide(960));
  await(native.configure(settings));
  await(native.setOverlay(overlay));
  await(native.setOverlay(std::nullopt));
  await(native.setBackgroundImage(pixels, 1, 1));
  await(native.setPlaceholder(pixels, 1, 1));
  await(native.virtualCameraStatus());
  // Called with and without the argument to pin the default: install is true here, and askAgain is
  // false for loadCameraDriver().
  await(native.registerVirtualCamera());
  await(native.registerVirtualCamera(false));
  await(native.loadCameraDriver());
  await(native.loadCameraDriver(true));
  await(native.startVirtualCamera());
  await(native.stopVirtualCamera());
  await(native.startRecording(RecordingRequest{
      .path = "/tmp/m.mp4", .bitrateKbps = 4000, .fps = 25, .audio = false, .audioDevice = "Mic", .timelapse = 10}));
  await(native.stopRecording());
  await(native.snapshot("/tmp/s.png"));
  await(native.loadSegmenter("/tmp/model.tflite"));
  await(native.stats());

  const Bytes bytes{1, 2, 3, 4};
  const std::vector<std::pair<std::string, Value>> expected{
      {"attachSource", Map{{"textureId", std::int64_t{7}}}},
      {"detachSource", Map{{"textureId", std::int64_t{8}}}},
      {"setActiveSource", Map{{"textureId", std::int64_t{9}}}},
      {"createPreviewTexture", Value()},
      {"setPreviewEnabled", Map{{"enabled", false}}},
      {"setPreviewMaxSide", Map{{"maxSide", 960}}},
      {"configure", settings.toMap()},
      {"setOverlay", Map{{"rgba", bytes}, {"width", 1}, {"height", 1}, {"x", 5}, {"y", 6}, {"opacity", 0.5}}},
      {"setOverlay", Map{}},  // an empty map, not an absent argument
      {"setBackgroundImage", Map{{"rgba", bytes}, {"width", 1}, {"height", 1}}},
      {"setPlaceholder", Map{{"rgba", bytes}, {"width", 1}, {"height", 1}}},
      {"virtualCameraStatus", Value()},
      {"registerVirtualCamera", Map{{"install", true}}},
      {"registerVirtualCamera", Map{{"install", false}}},
      {"loadCameraDriver", Map{{"askAgain", false}}},
      {"loadCameraDriver", Map{{"askAgain", true}}},
      {"startVirtualCamera", Value()},
      {"stopVirtualCamera", Value()},
      {"startRecording", Map{{"path", "/tmp/m.mp4"},
                             {"bitrateKbps", 4000},
                             {"fps", 25},
                             {"audio", false},
                             {"audioDevice", "Mic"},
                             {"timelapse", 10}}},
      {"stopRecording", Value()},
      {"snapshot", Map{{"path", "/tmp/s.png"}}},
      {"loadSegmenter", Map{{"path", "/tmp/model.tflite"}}},
      {"stats", Value()},
  };
  // ASSERT stops here on a size mismatch; the loop below could otherwise index past the end of the
  // recorded calls.
  ASSERT_EQ(plugin.calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(plugin.calls[i].method, expected[i].first) << i;
    EXPECT_EQ(plugin.calls[i].arguments, expected[i].second) << expected[i].first;
  }
}

TEST_F(ClientTest, RepliesAreDecoded) {
  FakePlugin plugin(messenger);
  // The answer holds next by reference, so assigning to it before a call sets the reply to that
  // call.
  Value next;
  plugin.answer = [&](const MethodCall&, MethodResult& r) { r.success(next); };

  struct AttachCase {
    Value reply;
    bool expected;
  };
  // Only the boolean true means attached; an empty value and the number 1 both read as false.
  for (const AttachCase& c : std::vector<AttachCase>{{Value(true), true}, {Value(false), false}, {Value(), false},
                                                     {Value(1), false}}) {
    next = c.reply;
    EXPECT_EQ(await(native.attachSource(1)), c.expected);
  }

  next = Value(std::int64_t{12});
  EXPECT_EQ(await(native.createPreviewTexture()), std::optional<std::int64_t>(12));
  next = Value(std::int64_t{0});
  EXPECT_EQ(await(native.registerVirtualCamera()), 0);
  // Negative codes are results, not errors: they come back as they are and nothing is thrown.
  next = Value(std::int64_t{-1});
  EXPECT_EQ(await(native.registerVirtualCamera()), -1);
  next = Value(std::int64_t{-3});
  EXPECT_EQ(await(native.loadCameraDriver()), -3);
  next = Value(std::int64_t{1});
  EXPECT_EQ(await(native.loadCameraDriver(true)), 1);
  next = Value();
  EXPECT_FALSE(await(native.virtualCameraStatus()).running);

  next = Value(Map{{"loaded", true},
                   {"registered", true},
                   {"running", 1},
                   {"connected", "true"},
                   {"dllPath", "/opt/tavio/camera"},
                   {"awaitingApproval", false},
                   {"error", ""}});
  const VirtualCameraStatus status = await(native.virtualCameraStatus());
  EXPECT_TRUE(status.loaded);
  EXPECT_TRUE(status.registered);
  EXPECT_FALSE(status.running);    // only the boolean true counts
  EXPECT_FALSE(status.connected);
  EXPECT_FALSE(status.awaitingApproval);
  EXPECT_EQ(status.dllPath, QStringLiteral("/opt/tavio/camera"));

  // One map mixes usable, wrong-kind and absent entries to show that a bad entry doesn't spoil its
  // neighbours. An integer serves where a double is read (30 gives 30.0), but the string "3" is
  // not converted to a number, nor 1 to true.
  next = Value(Map{{"inFps", 29.5},
                   {"outFps", std::int64_t{30}},
                   {"processMs", "3"},
                   {"sourceHeight", 719.9},
                   {"frameTap", true},
                   {"vcamRunning", 1},
                   {"recording", true},
                   {"recordSeconds", 2.5}});
  const PipelineStats stats = await(native.stats());
  EXPECT_DOUBLE_EQ(stats.inFps(), 29.5);
  EXPECT_DOUBLE_EQ(stats.outFps(), 30.0);
  EXPECT_EQ(stats.processMs(), 0);      // not a number
  EXPECT_EQ(stats.sourceWidth(), 0);    // absent
  EXPECT_EQ(stats.sourceHeight(), 719);  // truncated
  EXPECT_TRUE(stats.frameTap());
  EXPECT_FALSE(stats.vcamRunning());
  EXPECT_TRUE(stats.recording());
  EXPECT_DOUBLE_EQ(stats.recordSeconds(), 2.5);

  // A reply that isn't a map counts as an empty one.
  next = Value(List{1, 2});
  EXPECT_EQ(await(native.stats()).map().size(), 0u);
}

TEST(TavioNativeInstanceTest, IsOneProcessWideClientOnTheAppMessenger) {
  EXPECT_EQ(&TavioNative::instance(), &TavioNative::instance());
  // Placing the fake on QtMessenger::instance() is what proves the binding: a client on some other
  // messenger would not reach it, and attachSource() would be false.
  FakePlugin plugin(toolkit::QtMessenger::instance());
  plugin.answer = [](const MethodCall&, MethodResult& r) { r.success(true); };
  EXPECT_TRUE(await(TavioNative::instance().attachSource(2)));
  ASSERT_EQ(plugin.calls.size(), 1u);
}

TEST(TavioNativeWithPluginTest, TalksToTheRealPlugin) {
  toolkit::QtMessenger messenger;
  toolkit::QtTextureRegistry textures;
  toolkit::QtPluginRegistrar registrar(messenger, textures);
  std::string error;
  // ASSERT, because without the plug-in the calls below would quietly give their absent results.
  // The entry-point name has to match the symbol the library exports.
  ASSERT_TRUE(
      toolkit::loadPlugin(TAVIO_NATIVE_PLUGIN_PATH, "TavioNativePluginRegisterWithRegistrar", registrar, &error))
      << error;
  TavioNative native(messenger);

  try {
    // The plug-in itself gives the same code and text as the fake in the error test, so the two
    // have to be kept in step.
    await(native.startRecording(RecordingRequest{}));
    FAIL() << "no exception";
  } catch (const TavioNativeException& e) {
    EXPECT_EQ(e.code(), "record");
    EXPECT_EQ(e.message(), std::optional<std::string>("path is required"));
  }
  EXPECT_FALSE(await(native.attachSource(0)));  // no engine in this process
  EXPECT_FALSE(await(native.virtualCameraStatus()).running);
  const std::optional<std::int64_t> preview = await(native.createPreviewTexture());
  ASSERT_TRUE(preview.has_value());
  // A second request returns the id of the existing texture rather than a new one, and that id is
  // known to the registry handed to the registrar.
  EXPECT_EQ(await(native.createPreviewTexture()), preview);
  EXPECT_TRUE(textures.contains(*preview));
  await(native.configure(OutputSettings{}));
  const PipelineStats stats = await(native.stats());
  EXPECT_FALSE(stats.frameTap());
  // Read from the raw map. The attachSource(0) above failed, so no source is active and the value
  // is -1.
  EXPECT_EQ(stats.map().find("activeSource")->asInt(), -1);
  EXPECT_THROW(await(native.snapshot("/tmp/tavio-snapshot.png")), TavioNativeException);
}
