// The assembled receiver with its camera extension frozen and killed: a private session bus,
// PipeWire and WirePlumber run around this test (with_camera_services.sh), the app installs and
// starts the extension itself and a Chromium phone streams.
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camera_reading.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using namespace cameracolour;
using testsupport::waitUntil;

namespace {

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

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

bool cameraNodeExists() {
  FILE* out = popen("pw-cli ls Node 2>/dev/null", "r");
  std::string text;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
  pclose(out);
  return text.find("node.name = \"tavio-camera\"") != std::string::npos;
}

class ReceiverCameraRecoveryTest : public receivertest::ReceiverHarness {
 protected:
  bool ownRuntimeDirectory() const override { return false; }
};

TEST_F(ReceiverCameraRecoveryTest, AFrozenOrKilledExtensionNeverStallsTheAppAndTheCameraComesBack) {
  ASSERT_TRUE(waitUntil([&] { return controller()->camera().status().running; }, 30s));
  const std::optional<pid_t> extension = extensionPid();
  ASSERT_TRUE(extension.has_value());
  phone("frozen");
  ASSERT_TRUE(waitUntil([&] { return controller()->phones().active() != nullptr; }, 30s));
  ASSERT_TRUE(showing(controller()->phones().active()));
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
    info = timeInfoRequest(controller()->phones().port());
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
  // A reader needs the new extension's node to be there when it starts.
  EXPECT_TRUE(waitUntil([&] { return controller()->camera().status().running && cameraNodeExists(); }, 30s));
  EXPECT_TRUE(readFromCamera(1280, 720, isGreen, 60s));
}

}  // namespace
