/*
 * Installs, starts, stops and revives a virtual camera process for the current user, and loads the
 * v4l2loopback kernel module through pkexec. Submit and SubmitDriver hand a request to Begin,
 * which runs it on a worker thread, and Record then publishes the outcome as an error text and a
 * state. Activation goes through a systemd user unit when the user's manager runs, and otherwise
 * through a detached process remembered in a pid file. That pid file is shared by StartDetached,
 * StopDetached and Revive under detached_lock_. Waits are polling loops in Await, which the
 * destructor cuts short through cancelled_ before it joins the worker.
 */
#include "extension_installer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "extension_unit.h"
#include "tavio/camera/device_client.h"
#include "tavio/camera/extension_log.h"
#include "tavio/camera/identifiers.h"
#include "tavio/camera/runtime_dir.h"

extern char** environ;

namespace tavio {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Serves both as the file name in UnitPath and as the name given to systemctl, so the two have to
// stay equal.
constexpr char kUnitName[] = "tavio-camera.service";
// Also bounds how late a cancel is noticed, since RunCommand and Await look at the flag once per
// interval.
constexpr auto kPollInterval = 50ms;
constexpr char kVideo4Linux[] = "/sys/class/video4linux";
constexpr char kModprobe[] = "/usr/sbin/modprobe";
// pkexec's own statuses: the user dismissed the prompt, or is not authorised.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

// A failure becomes an empty string and its message is dropped, so callers test for empty before
// they build a path from it.
std::string RuntimeDir() {
  std::string dir, error;
  return camera::runtimeDirectory(&dir, &error) ? dir : std::string();
}

// systemd keeps this socket in the runtime directory for as long as the user's manager runs.
bool UserManagerRuns() {
  const std::string runtime = RuntimeDir();
  std::error_code ec;
  return !runtime.empty() && fs::exists(runtime + "/systemd/private", ec);
}

// 1500 ms gives "1.5 s" and 10000 ms gives "10 s".
std::string Seconds(std::chrono::milliseconds span) {
  std::ostringstream text;
  text << static_cast<double>(span.count()) / 1000.0 << " s";
  return text.str();
}

// ExecStart's first word, quoted so that spaces, quotes, '%' and '$' in the path stay literal.
std::string UnitQuoted(const std::string& path) {
  // Backslash escapes the quote and the backslash, while '%' and '$' are doubled as systemd
  // expects: /opt/a b/5%$x becomes "/opt/a b/5%%$$x", quotes included.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    if (c == '$') quoted += '$';
    quoted += c;
  }
  return quoted + '"';
}

std::string UnitText(const std::string& extension_path) {
  std::string text = kExtensionUnitTemplate;
  const std::string placeholder = kExtensionUnitExecPlaceholder;
  const std::string quoted = UnitQuoted(extension_path);
  // The search resumes behind the inserted path, so a path that itself contains the placeholder is
  // not expanded again and the loop ends.
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    text.replace(at, placeholder.size(), quoted);
    at += quoted.size();
  }
  return text;
}

// An executable file called `name` in one of PATH's directories; empty when there is none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry, which a shell would read as the current directory, is skipped.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    std::error_code ec;
    // The regular-file test is needed because directories usually pass the X_OK check as well.
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs a command found on PATH, with its standard output and error collected; its exit status,
// or -1 when it cannot be started. Once `cancelled` is set the command is asked to end.
int RunCommand(const std::vector<std::string>& args, std::string* output,
               const std::atomic<bool>* cancelled = nullptr) {
  // Both output streams share one pipe, and its end marks the end of the output. O_CLOEXEC closes
  // the original descriptors in the child, leaving only the copies on 1 and 2. The parent has to
  // close its own write end after the spawn, or read would never return 0.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *output = std::strerror(errno);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, so the message below is made
  // from its result.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    *output = args[0] + ": " + std::strerror(spawned);
    return -1;
  }
  output->clear();
  char chunk[512];
  bool signalled = false;
  for (;;) {
    // SIGTERM is sent once; the loop then goes on reading until the pipe closes, so the command is
    // still drained and reaped after a cancel.
    if (cancelled != nullptr && cancelled->load() && !signalled) {
      ::kill(pid, SIGTERM);
      signalled = true;
    }
    pollfd ready{pipe_fds[0], POLLIN, 0};
    // With a cancel flag poll wakes every 50 ms to look at it again; without one it blocks until
    // there is output or the pipe closes.
    const int polled = ::poll(&ready, 1, cancelled != nullptr ? static_cast<int>(kPollInterval.count()) : -1);
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    if (polled < 0) break;
    const ssize_t got = ::read(pipe_fds[0], chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output->append(chunk, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!output->empty() && (output->back() == '\n' || output->back() == ' ')) output->pop_back();
  // A command ended by a signal gets 128 plus its number, as in a shell: SIGTERM, 15, gives 143,
  // so it does not read as success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// "systemctl --user ARGS..."; false with a message naming the step when it fails.
bool Systemctl(const std::vector<std::string>& args, std::string* error) {
  // No cancel flag is passed on to RunCommand, so a systemctl step that has begun runs to its end.
  std::vector<std::string> command{"systemctl", "--user"};
  command.insert(command.end(), args.begin(), args.end());
  std::string output;
  const int status = RunCommand(command, &output);
  if (status == 0) return true;
  std::string step;
  // Gives for example "systemctl --user daemon-reload failed: " followed by the command's own
  // output.
  for (const std::string& arg : command) step += (step.empty() ? "" : " ") + arg;
  *error = step + " failed" + (output.empty() ? std::string() : ": " + output);
  return false;
}

// The extension on its own: a new session, its messages in the extension log (/dev/null when
// that cannot be opened), no descriptors of ours.
bool SpawnDetached(const std::string& path, pid_t* pid, std::string* error) {
  // File actions run in the child in the order they are added: the log has to be copied onto 1 and
  // 2 before everything from 3 upwards, the log's first descriptor included, is closed.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string log_error;
  const int log = camera::openExtensionLog(&log_error);
  if (log >= 0) {
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A spawned process inherits the calling thread's signal mask and any ignored signals. Both are
  // reset, because a blocked or ignored SIGTERM would leave StopDetached waiting until it has to
  // use SIGKILL.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // The mask and the default set take effect only when their flags are given here.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const int spawned = posix_spawn(pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child holds its own copies by now, so the parent's descriptor is no longer needed.
  if (log >= 0) ::close(log);
  if (spawned != 0) {
    *error = "Cannot start the camera extension " + path + ": " + std::strerror(spawned);
    return false;
  }
  return true;
}

// True when `pid` runs the extension executable (a recycled pid runs something else).
bool RunsExtension(pid_t pid, const std::string& extension_path) {
  if (pid <= 0) return false;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  // A link that cannot be read, as when the process is gone, counts as not running the extension.
  if (ec) return false;
  const std::string running = exe.string();
  // The /proc link is already resolved, so symlinks in the configured path are resolved too before
  // the two are compared.
  const std::string expected = fs::weakly_canonical(extension_path, ec).string();
  // A rebuilt executable shows as "(deleted)" in processes started before.
  return running == expected || running == expected + " (deleted)";
}

// Yields 0 for a missing file, for text that is not a number and for values below 1. Callers
// depend on that, because kill and waitpid take 0 and negative pids to mean groups of processes.
pid_t ReadPid(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  return (in >> pid) && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Our own child is reaped here; any other process counts as gone once it no longer exists.
bool Gone(pid_t pid) {
  // waitpid gives 0 while our child runs, and fails for a process that is not our child or was
  // reaped before. In that last case signal 0 probes for existence, so asking again about a reaped
  // child still answers true.
  const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
  if (reaped == pid) return true;
  return reaped < 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// An XDG base directory: the variable's value, or `home_relative` in $HOME when it is unset or empty.
std::string XdgDir(const char* variable, const char* home_relative) {
  // With the variable unset and HOME=/home/u, "/.config" gives /home/u/.config.
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + home_relative;
}

}  // namespace

// The object has to be owned by a shared_ptr: posted updates go through weak_from_this, and
// without such an owner they would be dropped silently.
std::shared_ptr<TavioExtensionInstaller> TavioExtensionInstaller::Create(std::string extension_path, Post post,
                                                                         std::chrono::milliseconds device_timeout,
                                                                         std::string video4linux_root) {
  return std::shared_ptr<TavioExtensionInstaller>(new TavioExtensionInstaller(
      std::move(extension_path), std::move(post), device_timeout, std::move(video4linux_root)));
}

TavioExtensionInstaller::TavioExtensionInstaller(std::string extension_path, Post post,
                                                 std::chrono::milliseconds device_timeout, std::string video4linux_root)
    : extension_path_(std::move(extension_path)),
      post_(std::move(post)),
      device_timeout_(device_timeout),
      video4linux_root_(video4linux_root.empty() ? kVideo4Linux : std::move(video4linux_root)) {}

// The flag is set before the join so that a waiting worker gives up soon. The join is required
// because the worker uses a plain `this`. Updates still queued in post_ find their weak pointer
// expired and do nothing.
TavioExtensionInstaller::~TavioExtensionInstaller() {
  cancelled_.store(true);
  if (worker_.joinable()) worker_.join();
}

std::string TavioExtensionInstaller::error() const {
  std::lock_guard guard(error_lock_);
  return error_;
}

std::string TavioExtensionInstaller::UnitPath() {
  return XdgDir("XDG_CONFIG_HOME", "/.config") + "/systemd/user/" + kUnitName;
}

// An empty result means there is no runtime directory: StartDetached then fails, StopDetached has
// nothing to stop and Revive does nothing.
std::string TavioExtensionInstaller::PidPath() {
  const std::string runtime = RuntimeDir();
  return runtime.empty() ? std::string() : runtime + "/tavio-camera.pid";
}

// Kept in the state directory rather than the runtime one, so a refusal outlasts the login
// session.
std::string TavioExtensionInstaller::RefusalPath() {
  return XdgDir("XDG_STATE_HOME", "/.local/state") + "/tavio/camera-driver-refused";
}

// Returns without waiting for the request itself; its result arrives through Record.
void TavioExtensionInstaller::Submit(bool activate) {
  Begin([this, activate] { return activate ? Activate() : Deactivate(); });
}

// An earlier refusal is answered at once, with kFailed and kDriverRefused and no worker started.
// With ask_again the marker is deleted first, so the user is prompted again.
bool TavioExtensionInstaller::SubmitDriver(bool ask_again) {
  std::error_code ec;
  if (ask_again) {
    fs::remove(RefusalPath(), ec);
  } else if (fs::exists(RefusalPath(), ec)) {
    {
      std::lock_guard guard(error_lock_);
      error_ = kDriverRefused;
    }
    state_.store(kFailed);
    return false;
  }
  Begin([this] { return LoadDriver(); });
  return true;
}

// A device matches only when the whole first line of its "name" file equals kDeviceName. A root
// directory that is missing or cannot be read ends the loop through `ec` and gives false.
bool TavioExtensionInstaller::LoopbackPresent() const {
  std::error_code ec;
  for (fs::directory_iterator it(video4linux_root_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("video", 0) != 0) continue;
    std::ifstream label(it->path() / "name");
    std::string line;
    if (std::getline(label, line) && line == camera::kDeviceName) return true;
  }
  return false;
}

// Requests run one after another, and the join blocks the caller until the previous thread has
// ended. It cannot be left out, since assigning to a std::thread that is still joinable terminates
// the program.
void TavioExtensionInstaller::Begin(std::function<Outcome()> request) {
  // The previous request has recorded its outcome (state is neither 1 nor 2), so its thread is ending.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard guard(error_lock_);
    error_.clear();
  }
  // Set before the thread starts; otherwise a quick request could record its outcome first and
  // have it overwritten by kSubmitted.
  state_.store(kSubmitted);
  worker_ = std::thread([this, request = std::move(request)] { Record(request()); });
}

// Without post_ the outcome is applied on the worker itself, otherwise wherever post_ runs the
// callback. The error is stored before the state, so whoever sees kFailed finds its message in
// place.
void TavioExtensionInstaller::Record(const Outcome& outcome) {
  auto apply = [](TavioExtensionInstaller& self, const Outcome& outcome) {
    if (!outcome.ok) {
      std::lock_guard guard(self.error_lock_);
      self.error_ = outcome.error;
    }
    self.state_.store(outcome.ok ? kFinished : kFailed);
  };
  if (!post_) {
    apply(*this, outcome);
    return;
  }
  // The outcome is copied into the callback because the referenced one may be gone by the time it
  // runs.
  post_([weak = weak_from_this(), outcome, apply] {
    if (auto self = weak.lock()) apply(*self, outcome);
  });
}

// Takes the same route as Record, so the wait is published ahead of the final outcome as long as
// post_ keeps its order.
void TavioExtensionInstaller::RecordApprovalWait() {
  if (!post_) {
    state_.store(kNeedsApproval);
    return;
  }
  post_([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->state_.store(kNeedsApproval);
  });
}

TavioExtensionInstaller::Outcome TavioExtensionInstaller::LoadDriver() {
  // Looked up before the approval state is published, so a system without pkexec fails without
  // announcing a prompt.
  const std::string pkexec = FindOnPath("pkexec");
  if (pkexec.empty()) return {false, kNoPkexec};
  RecordApprovalWait();
  // The label is what the extension looks for; exclusive_caps makes browsers list the device.
  std::string output;
  const int status = RunCommand(
      {pkexec, kModprobe, "v4l2loopback", "card_label=" + std::string(camera::kDeviceName), "exclusive_caps=1"},
      &output, &cancelled_);
  // Tested before the exit status, so that a prompt ended by our own cancel is not remembered as
  // the user's refusal.
  if (cancelled_.load()) return {false, "Cancelled"};
  if (status == kPkexecDismissed || status == kPkexecNotAuthorised) {
    // Remembered so that nothing asks the user again until they do so themselves.
    std::error_code ec;
    fs::create_directories(fs::path(RefusalPath()).parent_path(), ec);
    // SubmitDriver tests only that this file exists; its content has no effect there.
    std::ofstream(RefusalPath(), std::ios::trunc) << output << '\n';
    return {false, kDriverRefused};
  }
  if (status != 0) {
    return {false, output.empty() ? "Loading the camera driver failed with status " + std::to_string(status) : output};
  }
  // modprobe succeeds without doing anything when v4l2loopback is loaded already, maybe unlabelled.
  Outcome outcome;
  // modprobe has already ended, so 0 is passed and no child is watched. Await leaves the error
  // empty on a timeout, which is how the next line tells that from a cancel.
  if (Await([this] { return LoopbackPresent(); }, 0, &outcome)) return {true, {}};
  if (outcome.error.empty()) outcome.error = "v4l2loopback is loaded, but without a device labelled \"Tavio Camera\"";
  return outcome;
}

// With a user manager systemd owns the process, and without one StartDetached does. The unit is
// rewritten on each activation, so a changed extension path takes effect.
TavioExtensionInstaller::Outcome TavioExtensionInstaller::Activate() {
  if (!UserManagerRuns()) return StartDetached();
  const std::string unit_path = UnitPath();
  std::error_code ec;
  fs::create_directories(fs::path(unit_path).parent_path(), ec);
  {
    // The inner scope closes the file before daemon-reload makes systemd read it. Checking the
    // flush catches a failed open as well as a failed write.
    std::ofstream out(unit_path, std::ios::trunc);
    out << UnitText(extension_path_);
    if (!out.flush()) return {false, "Cannot write " + unit_path};
  }
  Outcome outcome;
  // Enabled as well as started: the camera stays installed for later sessions.
  if (!Systemctl({"daemon-reload"}, &outcome.error) || !Systemctl({"enable", "--now", kUnitName}, &outcome.error)) {
    return outcome;
  }
  if (!AwaitDevice(true, 0, &outcome)) {
    return {false, "Tavio Camera did not appear within " + Seconds(device_timeout_) +
                       " (journalctl --user -u tavio-camera tells why)"};
  }
  return {true, {}};
}

// An extension that already runs under the recorded pid is kept and only waited for; otherwise a
// new one is spawned and its pid recorded.
TavioExtensionInstaller::Outcome TavioExtensionInstaller::StartDetached() {
  const std::string pid_path = PidPath();
  if (pid_path.empty()) return {false, "No runtime directory: XDG_RUNTIME_DIR is not set"};
  pid_t pid = 0;
  {
    // A revival may be starting one at the same time.
    std::lock_guard guard(detached_lock_);
    pid = ReadPid(pid_path);
    // One we started that has died since is reaped here, so that it is not mistaken for alive.
    if (pid > 0) ::waitpid(pid, nullptr, WNOHANG);
    if (!RunsExtension(pid, extension_path_)) {
      Outcome outcome;
      if (!SpawnDetached(extension_path_, &pid, &outcome.error)) return outcome;
      std::ofstream(pid_path, std::ios::trunc) << pid << '\n';
    }
  }
  // The lock is released before this wait, which can last the whole device_timeout_, so Revive is
  // not held up by it.
  Outcome early_exit;
  // For our own child an early exit ends the wait with its reason. If the pid came from an earlier
  // run of the app, waitpid cannot watch it, and only the device or the deadline counts.
  if (AwaitDevice(true, pid, &early_exit)) return {true, {}};
  if (early_exit.error.empty()) {
    // Alive but not serving: it would only hold the device's socket name.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    early_exit.error = "Tavio Camera did not appear within " + Seconds(device_timeout_);
  }
  // With the pid file gone, Revive does not try to restart an extension that failed to come up.
  std::error_code ec;
  fs::remove(pid_path, ec);
  return early_exit;
}

// Undoes both ways of activating, because the user manager may have been in a different state when
// the camera was started.
TavioExtensionInstaller::Outcome TavioExtensionInstaller::Deactivate() {
  Outcome outcome{true, {}};
  const std::string unit_path = UnitPath();
  std::error_code ec;
  if (fs::exists(unit_path, ec)) {
    const bool manager = UserManagerRuns();
    // A failure is noted but does not stop the clean-up: the unit file is still removed and
    // StopDetached still runs before the error is returned.
    if (manager && !Systemctl({"disable", "--now", kUnitName}, &outcome.error)) outcome.ok = false;
    fs::remove(unit_path, ec);
    if (manager && !Systemctl({"daemon-reload"}, &outcome.error)) outcome.ok = false;
  }
  const Outcome stopped = StopDetached();
  if (!outcome.ok) return outcome;
  if (!stopped.ok) return stopped;
  // Success requires that the device is really gone, so a camera still served by some other
  // process is reported as a failure.
  if (!AwaitDevice(false, 0, &outcome)) {
    return {false, "Tavio Camera is still served by a camera extension this app did not start"};
  }
  return {true, {}};
}

// The lock is held during the whole wait, so Revive cannot start a new process while the old one
// is ending.
TavioExtensionInstaller::Outcome TavioExtensionInstaller::StopDetached() {
  std::lock_guard guard(detached_lock_);
  const std::string pid_path = PidPath();
  if (pid_path.empty()) return {true, {}};
  const pid_t pid = ReadPid(pid_path);
  std::error_code ec;
  // The executable is checked before any signal is sent, since the recorded pid may by now belong
  // to an unrelated process.
  if (RunsExtension(pid, extension_path_)) {
    ::kill(pid, SIGTERM);
    // The process gets up to device_timeout_ to end by itself after SIGTERM, and SIGKILL follows
    // only then.
    const auto deadline = std::chrono::steady_clock::now() + device_timeout_;
    while (!Gone(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    if (!Gone(pid)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Removed even when no matching process was found, because Revive takes the file as the sign
  // that the camera should be running.
  fs::remove(pid_path, ec);
  return {true, {}};
}

// Restarts a detached extension that has died. It acts only while the pid file exists and no user
// manager runs. True means a new process was spawned, not that its device has appeared.
bool TavioExtensionInstaller::Revive() {
  std::lock_guard guard(detached_lock_);
  const std::string pid_path = PidPath();
  std::error_code ec;
  if (pid_path.empty() || !fs::exists(pid_path, ec) || UserManagerRuns()) return false;
  pid_t pid = ReadPid(pid_path);
  // A dead child of ours is reaped first, so that it does not count as running.
  if (pid > 0) ::waitpid(pid, nullptr, WNOHANG);
  if (RunsExtension(pid, extension_path_)) return false;
  std::string error;
  if (!SpawnDetached(extension_path_, &pid, &error)) return false;
  std::ofstream(pid_path, std::ios::trunc) << pid << '\n';
  return true;
}

// With `present` true this waits for the device to appear, with false for it to vanish.
bool TavioExtensionInstaller::AwaitDevice(bool present, pid_t child, Outcome* early_exit) {
  return Await([present] { return camera::findDevice().has_value() == present; }, child, early_exit);
}

// Returns false with an empty error only on a timeout; a cancel or an ended child fills it in, and
// callers use that difference. `done` is tested before the deadline, so it gets a last look after
// time is up: with 120 ms it runs at about 0, 50, 100 and 150 ms.
bool TavioExtensionInstaller::Await(const std::function<bool()>& done, pid_t child, Outcome* early_exit) {
  const auto deadline = std::chrono::steady_clock::now() + device_timeout_;
  for (;;) {
    if (cancelled_.load()) {
      early_exit->error = "Cancelled";
      return false;
    }
    if (child > 0) {
      int status = 0;
      // waitpid gives 0 while the child runs and -1 when the pid is not our child; both let the
      // wait go on.
      if (::waitpid(child, &status, WNOHANG) == child) {
        early_exit->error = WIFEXITED(status)
                                ? "The camera extension exited at once with status " +
                                      std::to_string(WEXITSTATUS(status))
                                : "The camera extension was ended by signal " + std::to_string(WTERMSIG(status));
        // Its own last word says why.
        const std::string last = camera::lastExtensionLogLine(child);
        if (!last.empty()) early_exit->error += ": " + last;
        return false;
      }
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace tavio
