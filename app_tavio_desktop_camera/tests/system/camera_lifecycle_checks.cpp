// The extension process's own life, run inside with_camera_services.sh: it ends rather than
// lingering unreachable when its runtime directory goes, ends when PipeWire goes away, and says
// why in its log.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tavio/camera/extension_log.h"
#include "tavio/camera/identifiers.h"

extern char** environ;

namespace tavio::camera::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts a program with these variables changed, its output in `output` (-1: inherited).
pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& changes, int output) {
  std::map<std::string, std::string> values;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto equals = entry.find('=');
    if (equals != std::string::npos) values[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) values[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : values) entries.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
  }
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << args[0];
  return spawned == 0 ? pid : -1;
}

// True when something listens on that Unix socket.
bool accepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = 10000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// The child's wait status once it ends; a child still running after the limit is killed and
// reported as such.
int ended(pid_t pid) {
  int status = 0;
  if (eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "process " << pid << " did not end by itself";
  return status;
}

class ExtensionLife : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("TAVIO_CAMERA_EXTENSION");
    ASSERT_NE(path, nullptr) << "run through ctest";
    extension = path;
    char pattern[] = "/tmp/tavio-camera-life-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work = pattern;
    runtime = work + "/run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    std::error_code ec;
    fs::remove_all(work, ec);
  }

  // Starts the extension on `runtime`, its messages in the extension log, and waits until it says
  // it serves.
  pid_t startExtension(std::map<std::string, std::string> changes = {}) {
    std::string error;
    int log = openExtensionLog(&error);
    EXPECT_GE(log, 0) << error;
    changes["XDG_RUNTIME_DIR"] = runtime;
    pid_t pid = spawn({extension}, changes, log);
    close(log);
    EXPECT_TRUE(eventually([&] { return lastExtensionLogLine(pid) == "tavio-camera: serving Tavio Camera"; }))
        << lastExtensionLogLine(pid);
    return pid;
  }

 public:
  std::string socketPath() const { return runtime + "/tavio-camera/" + std::string(Tavio::deviceID) + ".sock"; }
  std::string extension, work, runtime;
};

TEST_F(ExtensionLife, EndsOnceItsSocketCannotBeReached) {
  struct Case {
    const char* what;
    std::function<std::string(const ExtensionLife&)> path;  // what is removed
  };
  const std::vector<Case> cases{
      {"the runtime directory", [](const ExtensionLife& t) { return t.runtime; }},
      {"the sockets' directory", [](const ExtensionLife& t) { return t.runtime + "/tavio-camera"; }},
      {"the socket", [](const ExtensionLife& t) { return t.socketPath(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(runtime);
    pid_t pid = startExtension();
    ASSERT_GT(pid, 0);
    fs::remove_all(c.path(*this));
    int status = ended(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(lastExtensionLogLine(pid).find("is gone: exiting"), std::string::npos) << lastExtensionLogLine(pid);
  }
}

TEST_F(ExtensionLife, AnExtensionThatCannotStartSaysWhyAsItsLastLine) {
  // No PipeWire where it looks: it exits at once, and its last line is what the installer quotes.
  const std::string nowhere = work + "/no-pipewire";
  fs::create_directory(nowhere);
  std::string error;
  int log = openExtensionLog(&error);
  ASSERT_GE(log, 0) << error;
  pid_t pid = spawn({extension}, {{"XDG_RUNTIME_DIR", runtime}, {"PIPEWIRE_RUNTIME_DIR", nowhere}}, log);
  close(log);
  ASSERT_GT(pid, 0);
  int status = ended(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(lastExtensionLogLine(pid).rfind("Tavio Camera: cannot publish the camera: cannot connect to PipeWire", 0), 0u)
      << lastExtensionLogLine(pid);
}

TEST_F(ExtensionLife, EndsWhenPipeWireGoesAwaySayingWhyInItsLog) {
  // A PipeWire of its own, so that the one the other checks use stays.
  const std::string pipewireDir = work + "/pipewire";
  fs::create_directory(pipewireDir);
  pid_t pipewire = spawn({"pipewire"}, {{"PIPEWIRE_RUNTIME_DIR", pipewireDir}, {"XDG_RUNTIME_DIR", pipewireDir}}, -1);
  ASSERT_GT(pipewire, 0);
  ASSERT_TRUE(eventually([&] { return accepts(pipewireDir + "/pipewire-0"); }));
  pid_t pid = startExtension({{"PIPEWIRE_RUNTIME_DIR", pipewireDir}});
  ASSERT_GT(pid, 0);
  kill(pipewire, SIGKILL);
  waitpid(pipewire, nullptr, 0);
  int status = ended(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(lastExtensionLogLine(pid), "tavio-camera: PipeWire went away: exiting");
  // Its whole life is in the log, from the start.
  std::ifstream log(extensionLogPath());
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first, extensionStartLine(pid));
}

}  // namespace
}  // namespace tavio::camera::testing
