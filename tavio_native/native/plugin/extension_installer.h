// Installs and removes the camera extension (tavio-camera) as a user service. With a systemd user
// manager the extension becomes the unit tavio-camera.service in the user's unit directory;
// without one it runs as a detached process whose pid is kept in the runtime directory so that a
// later deactivation can stop it. The slow steps (systemctl, waiting for the device) run on a
// worker thread; the outcome is handed to the main thread through the post function.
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
  // for it to go) before it fails.
  static std::shared_ptr<TavioExtensionInstaller> Create(std::string extension_path, Post post,
                                                         std::chrono::milliseconds device_timeout);
  // Waits for a request still in progress to give up.
  ~TavioExtensionInstaller();
  TavioExtensionInstaller(const TavioExtensionInstaller&) = delete;
  TavioExtensionInstaller& operator=(const TavioExtensionInstaller&) = delete;

  // Starts an activation (or deactivation); state 1 until its outcome is recorded.
  void Submit(bool activate);

  int state() const { return state_.load(); }
  std::string error() const;

  // Where the unit goes and where the detached process's pid is kept.
  static std::string UnitPath();
  static std::string PidPath();

 private:
  struct Outcome {
    bool ok = false;
    std::string error;
  };

  TavioExtensionInstaller(std::string extension_path, Post post, std::chrono::milliseconds device_timeout);
  Outcome Activate();
  Outcome Deactivate();
  Outcome StartDetached();
  Outcome StopDetached();
  // Waits until the device's presence equals `present`; false on timeout or cancellation.
  bool AwaitDevice(bool present, pid_t child, Outcome* early_exit);
  void Record(const Outcome& outcome);

  const std::string extension_path_;
  const Post post_;
  const std::chrono::milliseconds device_timeout_;
  std::atomic<int> state_{kIdle};
  mutable std::mutex error_lock_;
  std::string error_;
  std::atomic<bool> cancelled_{false};
  std::thread worker_;
};

}  // namespace tavio
