// Installs and removes the camera extension (tavio-camera) as a user service. With a systemd user
// manager the extension becomes the unit tavio-camera.service in the user's unit directory;
// without one it runs as a detached process whose pid is kept in the runtime directory so that a
// later deactivation can stop it. It also loads the v4l2loopback driver that browsers reading only
// V4L2 devices need: that is the one privileged step, taken only when the user asks, through
// pkexec, whose prompt is the approval (state 2). The slow steps (systemctl, the prompt, waiting
// for the device) run on a worker thread; the outcome is handed to the main thread through the
// post function.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavio {

class TavioExtensionInstaller : public std::enable_shared_from_this<TavioExtensionInstaller> {
 public:
  enum State : int { kIdle = 0, kSubmitted = 1, kNeedsApproval = 2, kFinished = 3, kFailed = 4 };

  // Runs a task on the main thread. Empty: outcomes are recorded on the worker thread itself.
  using Post = std::function<void(std::function<void()>)>;

  // `device_timeout`: how long an activation waits for the device to appear (and a deactivation
  // for it to go, and a loaded driver for its device) before it fails. `video4linux_root` replaces
  // /sys/class/video4linux (for tests).
  static std::shared_ptr<TavioExtensionInstaller> Create(std::string extension_path, Post post,
                                                         std::chrono::milliseconds device_timeout,
                                                         std::string video4linux_root = {});
  // Waits for a request still in progress to give up; a prompt still up is ended.
  ~TavioExtensionInstaller();
  TavioExtensionInstaller(const TavioExtensionInstaller&) = delete;
  TavioExtensionInstaller& operator=(const TavioExtensionInstaller&) = delete;

  // Starts an activation (or deactivation); state 1 until its outcome is recorded.
  void Submit(bool activate);
  // Loads v4l2loopback with a "Tavio Camera" device: state 1, then 2 while pkexec asks the user,
  // then 3 once the device is there, or 4. A refusal is remembered and ends later requests at once
  // (state 4, false returned) without asking; `ask_again` forgets it first.
  bool SubmitDriver(bool ask_again);
  // A v4l2loopback device labelled "Tavio Camera" exists.
  bool LoopbackPresent() const;
  // Starts the detached extension again when it was started that way (its pid is recorded) and
  // has died since; a user unit is restarted by its manager instead. True when a new process was
  // started. Any thread.
  bool Revive();

  int state() const { return state_.load(); }
  std::string error() const;

  // Where the unit goes and where the detached process's pid is kept.
  static std::string UnitPath();
  static std::string PidPath();
  // Marks a refused driver request: $XDG_STATE_HOME/tavio/camera-driver-refused.
  static std::string RefusalPath();

  static constexpr char kDriverRefused[] = "Loading the camera driver was refused";
  static constexpr char kNoPkexec[] = "pkexec is not installed";

 private:
  struct Outcome {
    bool ok = false;
    std::string error;
  };

  TavioExtensionInstaller(std::string extension_path, Post post, std::chrono::milliseconds device_timeout,
                          std::string video4linux_root);
  // Starts `request` on the worker thread in state 1.
  void Begin(std::function<Outcome()> request);
  Outcome Activate();
  Outcome Deactivate();
  Outcome StartDetached();
  Outcome StopDetached();
  Outcome LoadDriver();
  // Polls until `done` holds; false on timeout, or with `early_exit` set on cancellation or when
  // `child` (if above 0) has exited.
  bool Await(const std::function<bool()>& done, pid_t child, Outcome* early_exit);
  // Waits until the device's presence equals `present`.
  bool AwaitDevice(bool present, pid_t child, Outcome* early_exit);
  void Record(const Outcome& outcome);
  // State 2, on the main thread like every outcome.
  void RecordApprovalWait();

  const std::string extension_path_;
  const Post post_;
  const std::chrono::milliseconds device_timeout_;
  const std::string video4linux_root_;
  std::atomic<int> state_{kIdle};
  mutable std::mutex error_lock_;
  std::string error_;
  std::atomic<bool> cancelled_{false};
  // Keeps a revival and the stopping of the detached extension apart.
  std::mutex detached_lock_;
  std::thread worker_;
};

}  // namespace tavio
