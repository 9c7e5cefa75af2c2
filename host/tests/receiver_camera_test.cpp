// The assembled receiver publishing the system camera: a private session bus, PipeWire and
// WirePlumber run around this test (with_camera_services.sh); the app installs and starts the
// camera extension itself, and a Chromium phone's picture is read back with pipewiresrc as any
// application would read "Tavio Camera".
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "camera_colour.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using tavio::app::OutputSettings;
using tavio::camera::testing::GstFrameReader;
using namespace cameracolour;
using testsupport::await;
using testsupport::waitUntil;

namespace {

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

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

// A phone's first request, from another thread as a phone would make it: the time until the whole
// answer is in, or none when it fails.
std::optional<std::chrono::milliseconds> timeInfoRequest(int port) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (answer.rfind("HTTP/1.1 200", 0) != 0) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class ReceiverCameraTest : public receivertest::ReceiverHarness {
 protected:
  bool ownRuntimeDirectory() const override { return false; }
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

  // The phone goes: the pipeline sends the app's placeholder after 1.5 s.
  phones.front()->kill();
  EXPECT_TRUE(readFromCamera(1920, 1080, isPlaceholder, 30s));
  EXPECT_TRUE(waitUntil([&] { return !controller()->stats().vcamConnected(); }, 10s));

  // Removing the camera stops the extension.
  await(controller()->unregisterVirtualCamera());
  EXPECT_TRUE(waitUntil([&] { return kill(*extension, 0) != 0; }, 15s));
  EXPECT_FALSE(controller()->vcam().running);
}

TEST_F(ReceiverCameraTest, AFrozenOrKilledExtensionNeverStallsTheAppAndTheCameraComesBack) {
  ASSERT_TRUE(waitUntil([&] { return controller()->vcam().running; }, 30s));
  const std::optional<pid_t> extension = extensionPid();
  ASSERT_TRUE(extension.has_value());
  phone("frozen");
  ASSERT_TRUE(waitUntil([&] { return controller()->active() != nullptr; }, 30s));
  ASSERT_TRUE(showing(controller()->active()));
  ASSERT_TRUE(readFromCamera(1280, 720, isGreen, 60s));

  // Frozen: the app's loop, its server and the pipeline carry on as if nothing happened.
  ASSERT_EQ(kill(*extension, SIGSTOP), 0);
  std::vector<double> lateness;  // of a 20 ms timer, in milliseconds
  QTimer timer;
  auto due = std::chrono::steady_clock::now() + 20ms;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const auto now = std::chrono::steady_clock::now();
    lateness.push_back(std::chrono::duration<double, std::milli>(now - due).count());
    due = now + 20ms;
  });
  timer.start(20);
  std::optional<std::chrono::milliseconds> info;
  std::atomic<bool> asked{false};
  std::thread phoneSide([&] {
    std::this_thread::sleep_for(1s);  // the pipeline has tried to send to the frozen extension by now
    info = timeInfoRequest(controller()->port());
    asked = true;
  });
  testsupport::pump(4s);
  while (!asked) testsupport::pump(100ms);
  phoneSide.join();
  timer.stop();
  const double outFps = nativeStats().outFps();
  ASSERT_EQ(kill(*extension, SIGCONT), 0);

  ASSERT_GT(lateness.size(), 50u);
  std::sort(lateness.begin(), lateness.end());
  // A two-core machine running a browser phone has scheduling hiccups of its own; a loop waiting
  // on the extension would be late by its whole two-second timeout.
  EXPECT_LT(lateness[lateness.size() * 95 / 100], 50.0) << "95th percentile of the timer's lateness";
  EXPECT_LT(lateness.back(), 500.0) << "the timer's worst lateness";
  ASSERT_TRUE(info.has_value()) << "/info did not answer";
  std::cout << "extension frozen: timer lateness p95 " << lateness[lateness.size() * 95 / 100] << " ms, max "
            << lateness.back() << " ms; /info in " << info->count() << " ms; output " << outFps << " fps\n";
  EXPECT_LT(info->count(), 500) << "/info took " << info->count() << " ms";
  EXPECT_GT(outFps, 5.0) << "the pipeline stopped emitting";

  // Thawed, the camera carries the phone again without a word from the app.
  EXPECT_TRUE(readFromCamera(1280, 720, isGreen, 30s));

  // Killed: the app starts the extension again by itself and the reader gets the phone back.
  ASSERT_EQ(kill(*extension, SIGKILL), 0);
  EXPECT_TRUE(waitUntil([&] { return extensionPid().has_value() && extensionPid() != extension; }, 30s));
  EXPECT_TRUE(readFromCamera(1280, 720, isGreen, 60s));
  EXPECT_TRUE(waitUntil([&] { return controller()->vcam().running; }, 30s));
}

}  // namespace
