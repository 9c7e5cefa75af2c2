// The assembled receiver publishing the system camera: a private session bus, PipeWire and
// WirePlumber run around this test (with_camera_services.sh); the app installs and starts the
// camera extension itself, and a Chromium phone's picture is read back with pipewiresrc as any
// application would read "Tavio Camera".
#include <QFile>

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "extension_installer.h"
#include "frame_reader.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using tavio::app::OutputSettings;
using tavio::camera::testing::at;
using tavio::camera::testing::GstFrameReader;
using testsupport::await;
using testsupport::waitUntil;

namespace {

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

// The fake camera's picture is dark green with a light-green wedge; the pipeline's placeholder
// (none was sent) is black.
struct Colour {
  double red = 0, green = 0, blue = 0;
};

Colour average(const GstFrameReader::Frame& frame, int width, int height) {
  Colour sum;
  int samples = 0;
  for (int y = 4; y < height; y += 16) {
    for (int x = 4; x < width; x += 16) {
      const uint8_t* pixel = at(frame, width, x, y);
      sum.blue += pixel[0];
      sum.green += pixel[1];
      sum.red += pixel[2];
      ++samples;
    }
  }
  return {sum.red / samples, sum.green / samples, sum.blue / samples};
}

bool isGreen(const Colour& c) { return c.green > 40 && c.green > 1.5 * c.red && c.green > 1.5 * c.blue; }
bool isBlack(const Colour& c) { return c.red < 4 && c.green < 4 && c.blue < 4; }

// Reads the camera until a frame satisfies the predicate or the limit passes.
bool readUntil(GstFrameReader& reader, bool (*wanted)(const Colour&), std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto frame = reader.next(2s);
    if (frame && wanted(average(*frame, reader.width(), reader.height()))) return true;
  }
  return false;
}

// Reads on a thread of its own while the app's loop keeps running here; with `whileStreaming`,
// the reader keeps streaming after the wanted frame until that holds as well.
bool readFromCamera(int width, int height, bool (*wanted)(const Colour&), std::chrono::seconds limit,
                    const std::function<bool()>& whileStreaming = {}) {
  GstFrameReader reader("tavio-camera", width, height);
  std::string error;
  if (!reader.start(&error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::atomic<bool> done{false};
  bool found = false;
  std::thread reading([&] {
    found = readUntil(reader, wanted, limit);
    done = true;
  });
  while (!done) testsupport::pump(100ms);
  reading.join();
  if (found && whileStreaming) return waitUntil(whileStreaming, 10s);
  return found;
}

class ReceiverCameraTest : public receivertest::ReceiverHarness {
 protected:
  bool ownRuntimeDirectory() const override { return false; }

  static std::optional<pid_t> extensionPid() {
    QFile file(QString::fromStdString(tavio::TavioExtensionInstaller::PidPath()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const pid_t pid = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
    return ok ? std::optional<pid_t>(pid) : std::nullopt;
  }
};

TEST_F(ReceiverCameraTest, PhonePictureIsTheSystemCamera) {
  // Start-up installed the extension and switched the camera on, asking nobody.
  ASSERT_TRUE(waitUntil([&] { return controller()->vcam().running; }, 30s))
      << "registered " << controller()->vcam().registered;
  const std::optional<pid_t> extension = extensionPid();
  ASSERT_TRUE(extension.has_value());
  EXPECT_TRUE(waitUntil([&] { return controller()->stats().vcamRunning(); }, 5s));

  phone("camera");
  ASSERT_TRUE(waitUntil([&] { return controller()->active() != nullptr; }, 30s));
  ASSERT_TRUE(showing(controller()->active()));

  // Read at the output size, and at 1080p, scaled by the extension; streaming counts as a client.
  EXPECT_TRUE(readFromCamera(1280, 720, isGreen, 60s, [&] { return controller()->stats().vcamConnected(); }));
  EXPECT_TRUE(readFromCamera(1920, 1080, isGreen, 30s));

  // A new output size restarts the session at that size: frames of the old size would be dropped
  // and the reader would see the extension's own placeholder instead of the phone.
  OutputSettings::Changes size;
  size.width = 1920;
  size.height = 1080;
  await(controller()->updateOutput(controller()->requestedOutput().copyWith(size)));
  EXPECT_TRUE(readFromCamera(1920, 1080, isGreen, 30s));
  EXPECT_TRUE(controller()->vcam().running);

  // The phone goes: the pipeline sends its placeholder (black, none was given) after 1.5 s.
  phones.front()->kill();
  EXPECT_TRUE(readFromCamera(1920, 1080, isBlack, 30s));
  EXPECT_TRUE(waitUntil([&] { return !controller()->stats().vcamConnected(); }, 10s));

  // Removing the camera stops the extension.
  await(controller()->unregisterVirtualCamera());
  EXPECT_TRUE(waitUntil([&] { return kill(*extension, 0) != 0; }, 15s));
  EXPECT_FALSE(controller()->vcam().running);
}

}  // namespace
