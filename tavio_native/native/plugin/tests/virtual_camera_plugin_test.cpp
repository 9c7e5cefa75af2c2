// The system camera through the plug-in's channel, as the app drives it: the first start sets up
// the real extension, the second opens a session, the pipeline's output reaches an application
// reading "Tavio Camera" through PipeWire at the output size, and a new size restarts the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "camera_test_support.h"
#include "frame_reader.h"
#include "plugin_harness.h"

namespace {

using testsupport::PluginHarness;
using testsupport::waitUntil;
using toolkit::Bytes;
using toolkit::Map;
using toolkit::MethodReply;
using toolkit::Value;
using namespace std::chrono_literals;
using Frame = tavio::camera::testing::GstFrameReader::Frame;

constexpr int kReadWidth = 640;
constexpr int kReadHeight = 360;

bool Near(const uint8_t* bgrx, int b, int g, int r) {
  return std::abs(bgrx[0] - b) < 40 && std::abs(bgrx[1] - g) < 40 && std::abs(bgrx[2] - r) < 40;
}

bool Red(const Frame& f, int x, int y) { return Near(tavio::camera::testing::at(f, kReadWidth, x, y), 20, 20, 230); }
bool Black(const Frame& f, int x, int y) { return Near(tavio::camera::testing::at(f, kReadWidth, x, y), 0, 0, 0); }

// Reads until a frame satisfies `wanted`; false when none does within the (generous) limit.
bool ReadUntil(tavio::camera::testing::GstFrameReader& reader, const std::function<bool(const Frame&)>& wanted) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    std::optional<Frame> frame = reader.next(1s);
    if (frame && wanted(*frame)) return true;
  }
  return false;
}

bool Flag(PluginHarness& h, const char* method, const char* key) {
  return h.result(method).asMap().find(key)->asBool();
}

class VirtualCameraPluginTest : public vcamtest::PrivateRuntime {};

TEST_F(VirtualCameraPluginTest, StartsTheSystemCameraAndFeedsItTheOutputFrames) {
  PluginHarness h;
  h.result("configure", Value(Map{{"width", 640}, {"height", 360}}));
  // A red 16:9 placeholder: with no phone, the pipeline sends it while the camera runs.
  Bytes rgba;
  for (int i = 0; i < 16 * 9; ++i) rgba.insert(rgba.end(), {230, 20, 20, 255});
  h.result("setPlaceholder", Value(Map{{"rgba", rgba}, {"width", 16}, {"height", 9}}));

  const Map before = h.result("virtualCameraStatus").asMap();
  EXPECT_TRUE(std::filesystem::equivalent(before.find("dllPath")->asString(), TAVIO_CAMERA_EXTENSION));
  EXPECT_TRUE(before.find("loaded")->asBool());
  EXPECT_FALSE(before.find("registered")->asBool());
  EXPECT_FALSE(before.find("awaitingApproval")->asBool());

  // The first start finds no device and sets the extension up; nothing waits for it.
  const MethodReply first = h.call("startVirtualCamera");
  ASSERT_EQ(first.kind, MethodReply::Kind::error);
  EXPECT_EQ(first.error.code, "vcam");
  EXPECT_EQ(first.error.message, std::optional<std::string>("Tavio Camera is being set up; start it again in a moment"));
  // Once the request has finished and the device exists, there is nothing left to register.
  ASSERT_TRUE(waitUntil([&] { return h.result("registerVirtualCamera") == Value(int64_t{0}); }, 30s))
      << h.result("virtualCameraStatus").asMap().find("error")->asString();
  EXPECT_TRUE(Flag(h, "virtualCameraStatus", "registered"));

  EXPECT_EQ(h.result("startVirtualCamera"), Value(true));
  EXPECT_TRUE(Flag(h, "stats", "vcamRunning"));
  EXPECT_TRUE(Flag(h, "virtualCameraStatus", "running"));

  tavio::camera::testing::GstFrameReader reader("tavio-camera", kReadWidth, kReadHeight);
  std::string error;
  ASSERT_TRUE(reader.start(&error)) << error;
  // Pushed at the reader's size, the picture fills it edge to edge.
  EXPECT_TRUE(ReadUntil(reader, [](const Frame& f) { return Red(f, 320, 180) && Red(f, 4, 180) && Red(f, 320, 4); }));
  EXPECT_TRUE(waitUntil([&] { return Flag(h, "stats", "vcamConnected"); }, 10s));
  EXPECT_TRUE(Flag(h, "virtualCameraStatus", "connected"));

  // 480 x 360 output: the session restarts at that size. The pipeline fits the 16:9 picture into
  // it with bars above and below, and the extension pillarboxes the 4:3 frame for the reader.
  h.result("configure", Value(Map{{"width", 480}}));
  EXPECT_TRUE(ReadUntil(reader, [](const Frame& f) {
    return Red(f, 320, 180) && Black(f, 40, 180) && Black(f, 600, 180) && Black(f, 320, 20) && Red(f, 100, 180);
  }));
  EXPECT_TRUE(Flag(h, "stats", "vcamRunning"));
  reader.stop();

  EXPECT_TRUE(h.result("stopVirtualCamera").isNull());
  EXPECT_FALSE(Flag(h, "stats", "vcamRunning"));
  EXPECT_FALSE(Flag(h, "stats", "vcamConnected"));
  const Map stopped = h.result("virtualCameraStatus").asMap();
  EXPECT_FALSE(stopped.find("running")->asBool());
  EXPECT_FALSE(stopped.find("connected")->asBool());
  EXPECT_TRUE(stopped.find("registered")->asBool());

  EXPECT_EQ(h.result("registerVirtualCamera", Value(Map{{"install", false}})), Value(int64_t{1}));
  EXPECT_TRUE(waitUntil([&] { return !Flag(h, "virtualCameraStatus", "registered"); }, 30s));
  EXPECT_TRUE(h.result("virtualCameraStatus").asMap().find("error")->asString().empty());
}

}  // namespace
