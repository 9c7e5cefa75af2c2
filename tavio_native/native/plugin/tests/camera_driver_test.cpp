// Loading the v4l2loopback driver only when the user asks: pkexec's prompt is the approval (state 2),
// a refusal is remembered and not asked again unless the user insists, and the request finishes
// only once the labelled device exists. pkexec is a stand-in script on a PATH of its own (so the
// real one can never run) that notes its arguments and waits for the test's answer; the sysfs
// directory is a private one.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "camera_test_support.h"
#include "extension_installer.h"
#include "plugin_harness.h"
#include "virtual_camera.h"

namespace {

namespace fs = std::filesystem;
using tavio::TavioExtensionInstaller;
using tavio::VirtualCamera;
using testsupport::PluginHarness;
using testsupport::waitUntil;
using toolkit::Map;
using toolkit::Value;
using namespace std::chrono_literals;

constexpr char kExpectedRun[] = "[/usr/sbin/modprobe][v4l2loopback][card_label=Tavio Camera][exclusive_caps=1]";

class CameraDriverTest : public vcamtest::PrivateRuntime {
 protected:
  void SetUp() override {
    PrivateRuntime::SetUp();
    if (HasFatalFailure()) return;
    sysfs = root + "/sys";
    bin = root + "/bin";
    log = root + "/pkexec.log";
    answer = root + "/answer";
    for (const std::string& dir : {sysfs, bin, root + "/empty"}) fs::create_directories(dir);
    // Answers are taken one per run, so a second run waits for an answer of its own.
    std::ofstream(bin + "/pkexec") << "#!/bin/sh\n"
                                   << "echo $$ > '" << root << "/pkexec.pid'\n"
                                   << "printf '[%s]' \"$@\" >> '" << log << "'\necho >> '" << log << "'\n"
                                   << "while ! /bin/mv '" << answer << "' '" << answer << ".taken' 2>/dev/null; do "
                                   << "/bin/sleep 0.05; done\n"
                                   << ". '" << answer << ".taken'\n";
    ::chmod((bin + "/pkexec").c_str(), 0755);
    SetEnv("PATH", bin);
    SetEnv("XDG_STATE_HOME", root + "/state");
  }

  // Ends the waiting prompt with these shell commands (written whole before pkexec sees them).
  void Answer(const std::string& commands) {
    std::ofstream(answer + ".new") << commands << "\n";
    std::rename((answer + ".new").c_str(), answer.c_str());
  }

  // Shell commands that make a video device with this label, as loading the driver does.
  std::string MakeDevice(const std::string& node, const std::string& label) {
    return "/bin/mkdir -p '" + sysfs + "/" + node + "' && echo '" + label + "' > '" + sysfs + "/" + node + "/name'";
  }

  // pkexec's runs so far, one line of arguments each.
  std::vector<std::string> Runs() {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits for pkexec's `count`th run to have started (the prompt state comes just before it).
  bool Started(size_t count) {
    return waitUntil([&] { return Runs().size() >= count; });
  }

  std::string sysfs, bin, log, answer;
};

TEST_F(CameraDriverTest, OutcomesOfTheRequest) {
  struct Case {
    const char* what;
    std::optional<std::string> answer;  // none: pkexec is not installed
    int state;
    std::string error;
    bool remembered;
  };
  const std::vector<Case> cases{
      {"loaded, the labelled device appears",
       MakeDevice("video0", "Dummy video device") + "\n" + MakeDevice("video3", "Tavio Camera") + "\nexit 0",
       TavioExtensionInstaller::kFinished, "", false},
      {"prompt dismissed", "exit 126", TavioExtensionInstaller::kFailed, "Loading the camera driver was refused", true},
      {"not authorised", "echo 'Error executing command as another user: Not authorized' >&2\nexit 127",
       TavioExtensionInstaller::kFailed, "Loading the camera driver was refused", true},
      {"modprobe fails",
       "echo 'modprobe: FATAL: Module v4l2loopback not found in directory /lib/modules/6.1.0' >&2\nexit 1",
       TavioExtensionInstaller::kFailed,
       "modprobe: FATAL: Module v4l2loopback not found in directory /lib/modules/6.1.0", false},
      {"loaded before without the label", MakeDevice("video0", "Dummy video device") + "\nexit 0",
       TavioExtensionInstaller::kFailed, "v4l2loopback is loaded, but without a device labelled \"Tavio Camera\"",
       false},
      {"no pkexec", std::nullopt, TavioExtensionInstaller::kFailed, "pkexec is not installed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(sysfs);
    fs::create_directories(sysfs);
    fs::remove(log);
    if (!c.answer) setenv("PATH", (root + "/empty").c_str(), 1);
    auto installer = TavioExtensionInstaller::Create("", {}, 1s, sysfs);
    ASSERT_TRUE(installer->SubmitDriver(false));
    if (c.answer) {
      ASSERT_TRUE(waitUntil([&] { return installer->state() == TavioExtensionInstaller::kNeedsApproval; }));
      ASSERT_TRUE(Started(1));
      EXPECT_EQ(Runs(), std::vector<std::string>{kExpectedRun});
      Answer(*c.answer);
    }
    ASSERT_TRUE(waitUntil([&] {
      const int state = installer->state();
      return state != TavioExtensionInstaller::kSubmitted && state != TavioExtensionInstaller::kNeedsApproval;
    }));
    EXPECT_EQ(installer->state(), c.state);
    EXPECT_EQ(installer->error(), c.error);
    EXPECT_EQ(fs::exists(TavioExtensionInstaller::RefusalPath()), c.remembered);
    EXPECT_EQ(installer->LoopbackPresent(), c.state == TavioExtensionInstaller::kFinished);
    fs::remove(TavioExtensionInstaller::RefusalPath());
    setenv("PATH", bin.c_str(), 1);
  }
  EXPECT_EQ(TavioExtensionInstaller::RefusalPath(), root + "/state/tavio/camera-driver-refused");
}

TEST_F(CameraDriverTest, ARefusalIsNotAskedAgainUntilTheUserDoes) {
  const std::string refused = "Loading the camera driver was refused";
  {
    VirtualCamera camera({}, root + "/extension", 10s, sysfs);
    EXPECT_FALSE(camera.awaiting_approval());
    EXPECT_EQ(camera.RequestDriver(false), 1);
    ASSERT_TRUE(waitUntil([&] { return camera.awaiting_approval(); }));
    ASSERT_TRUE(Started(1));
    // While the prompt is up, neither request starts anything (nor waits for the answer).
    EXPECT_EQ(camera.RequestDriver(true), 1);
    EXPECT_EQ(camera.Register(true), 1);
    EXPECT_EQ(Runs(), std::vector<std::string>{kExpectedRun});

    Answer("exit 126");
    ASSERT_TRUE(waitUntil([&] { return !camera.awaiting_approval(); }));
    EXPECT_EQ(camera.RequestDriver(false), -3);
    EXPECT_EQ(camera.error, refused);
  }
  // Remembered for later runs too: nothing is asked.
  VirtualCamera camera({}, root + "/extension", 10s, sysfs);
  EXPECT_EQ(camera.RequestDriver(false), -3);
  EXPECT_EQ(camera.error, refused);
  EXPECT_FALSE(camera.awaiting_approval());
  EXPECT_EQ(Runs().size(), 1u);

  // The user asks again: the prompt comes back, and this time the driver loads.
  EXPECT_EQ(camera.RequestDriver(true), 1);
  ASSERT_TRUE(waitUntil([&] { return camera.awaiting_approval(); }));
  ASSERT_TRUE(Started(2));
  EXPECT_EQ(Runs(), (std::vector<std::string>{kExpectedRun, kExpectedRun}));
  EXPECT_FALSE(fs::exists(TavioExtensionInstaller::RefusalPath()));
  Answer(MakeDevice("video2", "Tavio Camera") + "\nexit 0");
  ASSERT_TRUE(waitUntil([&] { return !camera.awaiting_approval(); }));
  EXPECT_EQ(camera.RequestDriver(false), 0);
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(CameraDriverTest, OtherFailuresAreReportedAndAskedAgain) {
  auto camera_owner = std::make_unique<VirtualCamera>(TavioExtensionInstaller::Post{}, root + "/extension", 10s, sysfs);
  VirtualCamera& camera = *camera_owner;
  EXPECT_EQ(camera.RequestDriver(false), 1);
  ASSERT_TRUE(waitUntil([&] { return camera.awaiting_approval(); }));
  ASSERT_TRUE(Started(1));
  Answer("echo 'modprobe: ERROR: could not insert v4l2loopback: Operation not permitted' >&2\nexit 1");
  ASSERT_TRUE(waitUntil([&] { return !camera.awaiting_approval(); }));
  // The next request shows the failure and asks once more.
  EXPECT_EQ(camera.RequestDriver(false), 1);
  EXPECT_EQ(camera.error, "modprobe: ERROR: could not insert v4l2loopback: Operation not permitted");
  ASSERT_TRUE(waitUntil([&] { return camera.awaiting_approval(); }));
  ASSERT_TRUE(Started(2));
  EXPECT_EQ(Runs().size(), 2u);

  // The app ends while the prompt is up: the prompt goes with it, and that is no refusal.
  std::ifstream in(root + "/pkexec.pid");
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid);
  camera_owner.reset();
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_FALSE(fs::exists(TavioExtensionInstaller::RefusalPath()));
}

TEST_F(CameraDriverTest, NothingToDoWhenTheLabelledDeviceExists) {
  fs::create_directories(sysfs + "/video0");
  std::ofstream(sysfs + "/video0/name") << "Tavio Camera\n";
  VirtualCamera camera({}, root + "/extension", 10s, sysfs);
  for (bool ask_again : {false, true}) {
    EXPECT_EQ(camera.RequestDriver(ask_again), 0) << ask_again;
  }
  EXPECT_FALSE(camera.awaiting_approval());
  EXPECT_TRUE(Runs().empty());
}

TEST_F(CameraDriverTest, ThroughThePluginChannel) {
  // The plug-in looks at the real sysfs; a machine with the driver loaded has nothing to ask.
  if (TavioExtensionInstaller::Create("", {}, 1s)->LoopbackPresent()) {
    GTEST_SKIP() << "a \"Tavio Camera\" v4l2loopback device exists on this machine";
  }
  PluginHarness h;
  auto awaiting = [&] { return h.result("virtualCameraStatus").asMap().find("awaitingApproval")->asBool(); };
  EXPECT_FALSE(awaiting());
  EXPECT_EQ(h.result("loadCameraDriver"), Value(int64_t{1}));
  ASSERT_TRUE(waitUntil(awaiting));
  ASSERT_TRUE(Started(1));
  EXPECT_EQ(h.result("loadCameraDriver", Value(Map{{"askAgain", true}})), Value(int64_t{1}));
  EXPECT_EQ(Runs(), std::vector<std::string>{kExpectedRun});

  Answer("exit 126");
  ASSERT_TRUE(waitUntil([&] { return !awaiting(); }));
  EXPECT_EQ(h.result("loadCameraDriver"), Value(int64_t{-3}));
  EXPECT_EQ(h.result("virtualCameraStatus").asMap().find("error")->asString(), "Loading the camera driver was refused");
  EXPECT_EQ(Runs().size(), 1u);
}

}  // namespace
