// The assembled receiver publishing the system camera: a private session bus, PipeWire and
// WirePlumber run around this test (with_camera_services.sh); the app installs and starts the
// camera extension itself, and a Chromium phone's picture is read back with pipewiresrc as any
// application would read "Tavio Camera".
#include <QFile>

#include <signal.h>

#include <cstdint>

#include "camera_reading.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using tavio::app::OutputSettings;
using tavio::camera::testing::GstFrameReader;
using namespace cameracolour;
using testsupport::await;
using testsupport::waitUntil;

namespace {

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

class ReceiverCameraTest : public receivertest::ReceiverHarness {
 protected:
  bool ownRuntimeDirectory() const override { return false; }
};

TEST_F(ReceiverCameraTest, PhonePictureIsTheSystemCamera) {
  // Start-up installed the extension and switched the camera on, asking nobody.
  ASSERT_TRUE(waitUntil([&] { return controller()->camera().status().running; }, 30s))
      << "registered " << controller()->camera().status().registered;
  const std::optional<pid_t> extension = extensionPid();
  ASSERT_TRUE(extension.has_value());
  EXPECT_TRUE(waitUntil([&] { return controller()->poll().stats().vcamRunning(); }, 5s));

  phone("camera");
  ASSERT_TRUE(waitUntil([&] { return controller()->phones().active() != nullptr; }, 30s));
  ASSERT_TRUE(showing(controller()->phones().active()));

  // Read at the output size, and at 1080p, scaled by the extension; streaming counts as a client.
  EXPECT_TRUE(readFromCamera(1280, 720, isGreen, 60s, [&] { return controller()->poll().stats().vcamConnected(); }));
  EXPECT_TRUE(readFromCamera(1920, 1080, isGreen, 30s));

  // A new output size restarts the session at that size: frames of the old size would be dropped
  // and the reader would see the extension's own placeholder instead of the phone.
  OutputSettings::Changes size;
  size.width = 1920;
  size.height = 1080;
  await(controller()->output().update(controller()->output().requested().copyWith(size)));
  EXPECT_TRUE(readFromCamera(1920, 1080, isGreen, 30s));
  // The controller's view follows with its next poll.
  EXPECT_TRUE(waitUntil([&] { return controller()->camera().status().running; }, 10s));

  // The phone goes: the pipeline sends the app's placeholder after 1.5 s.
  phones.front()->kill();
  EXPECT_TRUE(readFromCamera(1920, 1080, isPlaceholder, 30s));
  EXPECT_TRUE(waitUntil([&] { return !controller()->poll().stats().vcamConnected(); }, 10s));

  // Removing the camera stops the extension.
  await(controller()->camera().unregister());
  EXPECT_TRUE(waitUntil([&] { return kill(*extension, 0) != 0; }, 15s));
  EXPECT_FALSE(controller()->camera().status().running);
}

}  // namespace
