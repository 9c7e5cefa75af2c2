// The system camera when its extension misbehaves, through the plug-in's channel as the app drives
// it, with the real extension (started detached by the plug-in) and a PipeWire reader: a frozen
// extension holds up neither the channel nor the pipeline's output, and a resumed or killed one
// brings the reader's picture back without any call from the app.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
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
using Clock = std::chrono::steady_clock;

constexpr int kReadWidth = 640;
constexpr int kReadHeight = 360;
// A call the main thread makes must not wait for the extension; far below its 2 s request timeout.
constexpr auto kPromptCall = 500ms;

struct Colour {
  uint8_t r, g, b;
};

Bytes Picture(Colour c) {
  Bytes rgba;
  for (int i = 0; i < 16 * 9; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
  return rgba;
}

bool Shows(const Frame& f, Colour c) {
  const uint8_t* p = tavio::camera::testing::at(f, kReadWidth, kReadWidth / 2, kReadHeight / 2);
  return std::abs(p[0] - c.b) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.r) < 40;
}

// A fresh reader of "Tavio Camera" (the node comes back under a new serial after a restart) until
// one frame shows the colour.
bool ReaderSees(Colour c, std::chrono::seconds limit = 30s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    tavio::camera::testing::GstFrameReader reader("tavio-camera", kReadWidth, kReadHeight);
    std::string error;
    if (!reader.start(&error)) continue;
    for (int i = 0; i < 20 && Clock::now() < end; ++i) {
      std::optional<Frame> frame = reader.next(500ms);
      if (frame && Shows(*frame, c)) return true;
    }
  }
  return false;
}

bool Flag(const Value& reply, const char* key) { return reply.asMap().find(key)->asBool(); }

pid_t ExtensionPid() {
  std::ifstream in(tavio::TavioExtensionInstaller::PidPath());
  pid_t pid = 0;
  return (in >> pid) ? pid : 0;
}

class VirtualCameraRecoveryTest : public vcamtest::PrivateRuntime {};

TEST_F(VirtualCameraRecoveryTest, AFrozenOrKilledExtensionHoldsNothingUpAndTheCameraComesBack) {
  PluginHarness h;
  h.result("configure", Value(Map{{"width", 640}, {"height", 360}}));
  const Colour red{230, 20, 20}, green{20, 220, 20}, blue{20, 20, 230};
  h.result("setPlaceholder", Value(Map{{"rgba", Picture(red)}, {"width", 16}, {"height", 9}}));
  auto previews = std::make_shared<std::atomic<int>>(0);
  h.plugin->pipeline().SetPreviewCallback([previews] { previews->fetch_add(1); });

  ASSERT_EQ(h.call("startVirtualCamera").kind, MethodReply::Kind::error);  // sets the extension up
  ASSERT_TRUE(waitUntil([&] { return h.result("registerVirtualCamera") == Value(int64_t{0}); }, 30s));
  ASSERT_EQ(h.result("startVirtualCamera"), Value(true));
  ASSERT_TRUE(ReaderSees(red));
  const pid_t first = ExtensionPid();
  ASSERT_GT(first, 0);

  // Frozen: every call the app makes answers at once, a new size included, and the output goes on.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  struct Call {
    const char* method;
    Value arguments;
  };
  const std::vector<Call> calls{{"virtualCameraStatus", {}},
                                {"stats", {}},
                                {"configure", Value(Map{{"width", 480}, {"height", 360}})},
                                {"setPlaceholder", Value(Map{{"rgba", Picture(green)}, {"width", 16}, {"height", 9}})},
                                {"configure", Value(Map{{"width", 640}, {"height", 360}})},
                                {"registerVirtualCamera", {}}};
  const int previews_before = previews->load();
  const auto frozen_until = Clock::now() + 4s;
  while (Clock::now() < frozen_until) {
    for (const Call& c : calls) {
      const auto t0 = Clock::now();
      const MethodReply reply = h.call(c.method, c.arguments);
      const auto took = Clock::now() - t0;
      EXPECT_EQ(reply.kind, MethodReply::Kind::success) << c.method;
      EXPECT_LT(took, kPromptCall) << c.method << " took "
                                   << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
  }
  EXPECT_TRUE(waitUntil([&] { return previews->load() >= previews_before + 5; }, 10s));
  // A frozen extension answers nothing: the camera does not count as running meanwhile.
  EXPECT_TRUE(waitUntil([&] { return !Flag(h.result("virtualCameraStatus"), "running"); }, 10s));

  // Resumed: the same extension shows the new picture again, nothing asked of the app.
  ASSERT_EQ(::kill(first, SIGCONT), 0);
  EXPECT_TRUE(ReaderSees(green));
  EXPECT_TRUE(waitUntil([&] { return Flag(h.result("stats"), "vcamRunning"); }, 10s));
  EXPECT_EQ(ExtensionPid(), first);

  // Killed: noticed and reported, and the plug-in starts the extension it set up again.
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  EXPECT_TRUE(waitUntil(
      [&] {
        const Value status = h.result("virtualCameraStatus");
        const Value stats = h.result("stats");
        return !Flag(status, "running") && !Flag(status, "connected") && !Flag(stats, "vcamRunning") &&
               !Flag(stats, "vcamConnected");
      },
      10s));
  h.result("setPlaceholder", Value(Map{{"rgba", Picture(blue)}, {"width", 16}, {"height", 9}}));
  EXPECT_TRUE(ReaderSees(blue));
  EXPECT_NE(ExtensionPid(), first);
  EXPECT_TRUE(waitUntil([&] { return Flag(h.result("virtualCameraStatus"), "running"); }, 10s));
  EXPECT_TRUE(Flag(h.result("virtualCameraStatus"), "registered"));

  h.plugin->pipeline().SetPreviewCallback({});
  EXPECT_TRUE(h.result("stopVirtualCamera").isNull());
  EXPECT_EQ(h.result("registerVirtualCamera", Value(Map{{"install", false}})), Value(int64_t{1}));
  EXPECT_TRUE(waitUntil([&] { return !Flag(h.result("virtualCameraStatus"), "registered"); }, 30s));
}

}  // namespace
