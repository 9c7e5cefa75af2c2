// Registering the camera extension: the request state machine and Register's results, the real
// extension started as a detached process and stopped again, failing extensions, and the systemd
// user unit path with a stand-in systemctl.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <sstream>

#include "camera_test_support.h"
#include "extension_installer.h"
#include "tavio/camera/device_client.h"
#include "virtual_camera.h"

namespace {

using tavio::TavioExtensionInstaller;
using tavio::VirtualCamera;
using vcamtest::Eventually;
using vcamtest::ServedDevice;
using namespace std::chrono_literals;

// The main thread's queue: outcomes wait here until the test runs them.
struct MainQueue {
  std::mutex lock;
  std::deque<std::function<void()>> tasks;
  int ran = 0;  // touched by the test's thread only

  TavioExtensionInstaller::Post Post() {
    return [this](std::function<void()> task) {
      std::lock_guard guard(lock);
      tasks.push_back(std::move(task));
    };
  }
  // Runs what has been posted until `done` holds.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    return Eventually(
        [&] {
          std::deque<std::function<void()>> now;
          {
            std::lock_guard guard(lock);
            now.swap(tasks);
          }
          for (auto& task : now) {
            task();
            ++ran;
          }
          return done();
        },
        limit);
  }
  size_t Pending() {
    std::lock_guard guard(lock);
    return tasks.size();
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Whether any process's command line mentions `needle`.
bool AnyProcessMentions(const std::string& needle) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(needle) != std::string::npos) return true;
  }
  return false;
}

class ExtensionInstallerTest : public vcamtest::PrivateRuntime {
 protected:
  // An executable script in the test's directory.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = root + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(ExtensionInstallerTest, RegisterFollowsTheRequestState) {
  // The stand-in extension notes every start, then fails.
  const std::string log = root + "/starts.log";
  const std::string extension = Script("extension", "echo started >> '" + log + "'\nexit 3");
  MainQueue main;
  VirtualCamera camera(main.Post(), extension);
  EXPECT_EQ(camera.Register(true), 1);
  ASSERT_TRUE(Eventually([&] { return main.Pending() == 1; }));  // the outcome waits for the main thread
  // Still outstanding as far as the main thread knows: nothing new is submitted.
  EXPECT_EQ(camera.Register(true), 1);
  EXPECT_FALSE(camera.awaiting_approval());
  ASSERT_TRUE(main.RunUntil([&] { return main.ran == 1; }));
  EXPECT_EQ(ReadFile(log), "started\n");
  EXPECT_TRUE(camera.error.empty());

  // The failure reaches the camera's error with the next Register, which submits again.
  EXPECT_EQ(camera.Register(true), 1);
  EXPECT_EQ(camera.error, "The camera extension exited at once with status 3");
  ASSERT_TRUE(main.RunUntil([&] { return main.ran == 2; }));
  EXPECT_EQ(ReadFile(log), "started\nstarted\n");

  // With the device served, install has nothing to do; the failure text is still copied first.
  camera.error = "older text";
  ServedDevice device(std::string(tavio::camera::Tavio::deviceID), std::string(tavio::camera::kDeviceName));
  EXPECT_EQ(camera.Register(true), 0);
  EXPECT_EQ(camera.error, "The camera extension exited at once with status 3");
  EXPECT_EQ(ReadFile(log), "started\nstarted\n");
}

TEST_F(ExtensionInstallerTest, MissingExtensionIsMinusTwoEitherWay) {
  for (bool install : {true, false}) {
    VirtualCamera camera({}, root + "/no-such-extension");
    EXPECT_EQ(camera.Register(install), -2) << install;
    EXPECT_EQ(camera.error, "Camera extension is missing from the app bundle");
  }
}

TEST_F(ExtensionInstallerTest, ActivationFailuresEndInStateFour) {
  struct Case {
    const char* what;
    std::string path;
    std::string error_start;
  };
  const std::string not_executable = root + "/plain-file";
  std::ofstream(not_executable) << "not a program\n";
  const std::string sleeper = Script("sleeper", "while :; do sleep 0.1; done");
  const std::vector<Case> cases{
      {"exits at once", Script("quitter", "exit 7"), "The camera extension exited at once with status 7"},
      {"cannot be executed", not_executable, "Cannot start the camera extension " + not_executable + ": "},
      {"never serves the device", sleeper, "Tavio Camera did not appear within 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto installer = TavioExtensionInstaller::Create(c.path, {}, 1s);
    EXPECT_EQ(installer->state(), TavioExtensionInstaller::kIdle);
    installer->Submit(true);
    ASSERT_TRUE(Eventually([&] { return installer->state() != TavioExtensionInstaller::kSubmitted; }));
    EXPECT_EQ(installer->state(), TavioExtensionInstaller::kFailed);
    EXPECT_EQ(installer->error().rfind(c.error_start, 0), 0u) << installer->error();
    // Nothing is left behind: no recorded process, and the sleeper was ended.
    EXPECT_FALSE(std::filesystem::exists(TavioExtensionInstaller::PidPath()));
  }
  EXPECT_FALSE(AnyProcessMentions(sleeper));
}

TEST_F(ExtensionInstallerTest, ActivatesTheRealExtensionDetachedAndDeactivatesIt) {
  ASSERT_FALSE(std::filesystem::exists(runtime + "/systemd/private"));
  ASSERT_FALSE(tavio::camera::findDevice().has_value());
  MainQueue main;
  auto installer = TavioExtensionInstaller::Create(TAVIO_CAMERA_EXTENSION, main.Post(), 20s);
  installer->Submit(true);
  ASSERT_TRUE(main.RunUntil([&] { return installer->state() != TavioExtensionInstaller::kSubmitted; }));
  ASSERT_EQ(installer->state(), TavioExtensionInstaller::kFinished) << installer->error();
  EXPECT_TRUE(tavio::camera::findDevice().has_value());

  // Its own session and process group, recorded for the deactivation; no unit without a manager.
  std::ifstream in(TavioExtensionInstaller::PidPath());
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid);
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_EQ(::getpgid(pid), pid);
  EXPECT_FALSE(std::filesystem::exists(TavioExtensionInstaller::UnitPath()));

  // The device is the real one: a session opens on it.
  VirtualCamera camera({}, TAVIO_CAMERA_EXTENSION);
  EXPECT_EQ(camera.Register(true), 0);
  ASSERT_TRUE(camera.Start(640, 360));
  camera.Stop();

  installer->Submit(false);
  ASSERT_TRUE(main.RunUntil([&] { return installer->state() != TavioExtensionInstaller::kSubmitted; }));
  EXPECT_EQ(installer->state(), TavioExtensionInstaller::kFinished) << installer->error();
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_FALSE(std::filesystem::exists(TavioExtensionInstaller::PidPath()));
  EXPECT_FALSE(tavio::camera::findDevice().has_value());
}

TEST_F(ExtensionInstallerTest, WithAUserManagerTheExtensionBecomesAUnit) {
  // systemd's private socket marks a running user manager; systemctl is a stand-in that notes
  // its arguments and fails when told to.
  std::filesystem::create_directories(runtime + "/systemd");
  std::ofstream(runtime + "/systemd/private") << "";
  const std::string bin = root + "/bin";
  std::filesystem::create_directories(bin);
  const std::string log = root + "/systemctl.log";
  const std::string fail_flag = root + "/systemctl.fail";
  std::ofstream(bin + "/systemctl") << "#!/bin/sh\necho \"$*\" >> '" << log << "'\n"
                                    << "if [ -e '" << fail_flag << "' ]; then echo 'Unit failed to load' >&2; exit 1; fi\n";
  ::chmod((bin + "/systemctl").c_str(), 0755);
  const std::string saved_path = getenv("PATH");
  setenv("PATH", (bin + ":" + saved_path).c_str(), 1);

  const std::string extension = root + "/with space/tavio-camera";
  std::filesystem::create_directories(root + "/with space");
  std::ofstream(extension) << "";
  auto installer = TavioExtensionInstaller::Create(extension, {}, 2s);
  auto finish = [&] {
    EXPECT_TRUE(Eventually([&] { return installer->state() != TavioExtensionInstaller::kSubmitted; }));
    return installer->state();
  };

  {
    // The stand-in systemctl starts nothing: the device is served here instead.
    ServedDevice device(std::string(tavio::camera::Tavio::deviceID), std::string(tavio::camera::kDeviceName));
    installer->Submit(true);
    EXPECT_EQ(finish(), TavioExtensionInstaller::kFinished) << installer->error();
  }
  EXPECT_EQ(TavioExtensionInstaller::UnitPath(), config + "/systemd/user/tavio-camera.service");
  const std::string unit = ReadFile(TavioExtensionInstaller::UnitPath());
  EXPECT_NE(unit.find("\nExecStart=\"" + extension + "\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("[Install]\nWantedBy=default.target"), std::string::npos) << unit;
  EXPECT_EQ(unit.find('@'), std::string::npos) << unit;
  EXPECT_EQ(ReadFile(log), "--user daemon-reload\n--user enable --now tavio-camera.service\n");

  installer->Submit(false);
  EXPECT_EQ(finish(), TavioExtensionInstaller::kFinished) << installer->error();
  EXPECT_FALSE(std::filesystem::exists(TavioExtensionInstaller::UnitPath()));
  EXPECT_EQ(ReadFile(log),
            "--user daemon-reload\n--user enable --now tavio-camera.service\n"
            "--user disable --now tavio-camera.service\n--user daemon-reload\n");

  std::ofstream(fail_flag) << "";
  installer->Submit(true);
  EXPECT_EQ(finish(), TavioExtensionInstaller::kFailed);
  EXPECT_EQ(installer->error(), "systemctl --user daemon-reload failed: Unit failed to load");
  setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
