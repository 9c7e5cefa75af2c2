// Shared by the virtual camera tests: a private runtime and configuration directory per test, and
// camera devices served in-process by the real camera service library.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extension_installer.h"
#include "tavio/camera/provider.h"

namespace vcamtest {

using namespace std::chrono_literals;

template <typename F>
bool Eventually(F condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

// Points XDG_RUNTIME_DIR and XDG_CONFIG_HOME at fresh directories for one test; afterwards ends
// any extension the test left recorded, restores every variable set through SetEnv and removes
// the directories.
class PrivateRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavio-vcam-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    runtime = root + "/run";
    config = root + "/config";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    SetEnv("XDG_RUNTIME_DIR", runtime);
    SetEnv("XDG_CONFIG_HOME", config);
  }

  // Sets the variable for this test; its value from before the test comes back afterwards.
  void SetEnv(const char* name, const std::string& value) {
    const char* old = getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }

  void TearDown() override {
    std::ifstream in(tavio::TavioExtensionInstaller::PidPath());
    pid_t pid = 0;
    if (in >> pid && pid > 0 && ::kill(pid, SIGKILL) == 0) {
      ADD_FAILURE() << "an extension process was left running";
      ::waitpid(pid, nullptr, 0);
    }
    // Newest first, so that a variable set twice ends with its value from before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      const auto& [name, value] = *it;
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::filesystem::remove_all(root);
  }

  std::string root, runtime, config;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Records what the service asks of a stream.
struct StreamRecord : tavio::camera::ExtensionStreamSource {
  std::vector<tavio::camera::Size> streamFormats() const override {
    return {tavio::camera::kFormats.begin(), tavio::camera::kFormats.end()};
  }
  tavio::camera::Properties streamProperties(const tavio::camera::PropertyKeys&) override { return {}; }
  void setStreamProperties(const tavio::camera::Properties&) override {}
  bool authorizedToStartStream(const tavio::camera::Client& c) override {
    client = c;
    return true;
  }
  void startStream() override { ++starts; }
  void stopStream() override { ++stops; }
  tavio::camera::Client client;
  std::atomic<int> starts{0}, stops{0};
};

// Answers the client-count property with `clients` (none: the property is missing).
struct DeviceRecord : tavio::camera::ExtensionDeviceSource {
  tavio::camera::Properties deviceProperties(const tavio::camera::PropertyKeys& keys) override {
    tavio::camera::Properties out;
    if (clients && tavio::camera::asks(keys, tavio::camera::Tavio::clientsProperty)) {
      out[std::string(tavio::camera::Tavio::clientsProperty)] = *clients;
    }
    return out;
  }
  void setDeviceProperties(const tavio::camera::Properties&) override {}
  std::optional<std::string> clients;
};

struct ProviderRecord : tavio::camera::ExtensionProviderSource {
  bool connect(const tavio::camera::Client&) override { return true; }
  void disconnect(const tavio::camera::Client&) override {}
  tavio::camera::Properties providerProperties(const tavio::camera::PropertyKeys&) override { return {}; }
  void setProviderProperties(const tavio::camera::Properties&) override {}
};

// A device served from this process: an output stream, then (unless `streams` is 1) an input stream.
struct ServedDevice {
  ServedDevice(const std::string& id, const std::string& name, int streams = 2) {
    using namespace tavio::camera;
    device = std::make_shared<ExtensionDevice>(name, id, device_source);
    output = std::make_shared<ExtensionStream>(std::string(kSourceStreamName), id + ".out", StreamDirection::source,
                                               output_source);
    input = std::make_shared<ExtensionStream>(std::string(kSinkStreamName), id + ".in", StreamDirection::sink,
                                              input_source);
    std::string error;
    EXPECT_TRUE(device->addStream(output, &error)) << error;
    if (streams > 1) {
      EXPECT_TRUE(device->addStream(input, &error)) << error;
    }
    provider = std::make_unique<ExtensionProvider>(provider_source);
    EXPECT_TRUE(provider->addDevice(device, &error)) << error;
    EXPECT_TRUE(provider->startService(&error)) << error;
  }

  // The oldest frame the client has pushed into the input stream, if any.
  std::optional<tavio::camera::SampleBuffer> Consume() {
    std::optional<tavio::camera::SampleBuffer> got;
    input->consumeSampleBuffer(input_source.client,
                               [&](std::optional<tavio::camera::SampleBuffer> b, uint64_t, const std::string&) {
                                 got = std::move(b);
                               });
    return got;
  }
  size_t Queued() const { return input->queuedCount(input_source.client); }

  ProviderRecord provider_source;
  DeviceRecord device_source;
  StreamRecord output_source, input_source;
  std::shared_ptr<tavio::camera::ExtensionDevice> device;
  std::shared_ptr<tavio::camera::ExtensionStream> output, input;
  std::unique_ptr<tavio::camera::ExtensionProvider> provider;
};

}  // namespace vcamtest
