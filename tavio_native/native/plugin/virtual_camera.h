// The plug-in's end of the system camera: finds the "Tavio Camera" device that the camera
// extension (tavio-camera) serves, opens a session on its input stream and pushes every output
// frame into that stream's buffer queue. It also installs and removes the extension, and loads the
// v4l2loopback driver when the user asks for it.
//
// Send never waits for the extension: it runs on the pipeline's worker and drops a frame the
// extension cannot take now. A supervising thread watches the session: when the extension goes
// away it reports the camera as not running and reconnects with a growing pause, restarting an
// extension this app started itself; it also carries out size changes and keeps the client count
// and registration fresh, so that the status reads never ask the extension. Start, Stop, Resize,
// Register and RequestDriver belong to the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "extension_installer.h"
#include "tavio/image/image.h"

namespace tavio {

class VirtualCamera {
 public:
  static constexpr std::chrono::milliseconds kDefaultDeviceTimeout{10000};

  // `post_to_main` carries the installer's outcomes to the main thread (empty: recorded on the
  // installer's own thread). `extension_path` empty means the installed extension beside the
  // running executable, <exe dir>/../libexec/tavio/tavio-camera; tests pass another one, and
  // another sysfs directory in place of /sys/class/video4linux.
  explicit VirtualCamera(TavioExtensionInstaller::Post post_to_main = {}, std::string extension_path = {},
                         std::chrono::milliseconds device_timeout = kDefaultDeviceTimeout,
                         std::string video4linux_root = {});
  ~VirtualCamera();
  VirtualCamera(const VirtualCamera&) = delete;
  VirtualCamera& operator=(const VirtualCamera&) = delete;

  // Always true: the camera service needs nothing loaded.
  bool Load() const { return true; }
  // The device is served (by unique ID, or else by name); while a session is wanted, as the
  // supervisor last saw it.
  bool IsRegistered() const;
  // 1: a request is on its way; 0: the device exists already; -2: no extension at
  // extension_path. Failure texts land in `error`.
  int64_t Register(bool install);
  // Asks the user (pkexec's prompt) to load v4l2loopback with a "Tavio Camera" device, for
  // applications that read only V4L2 devices; only ever on the user's own request.
  // 1: asked, or a request is still outstanding (awaiting_approval while the prompt is up); 0: such
  // a device exists already; -3: the user refused before and `ask_again` is false, so nothing is
  // asked (`error` holds the refusal). A failure of an earlier request lands in `error` first.
  int64_t RequestDriver(bool ask_again);
  // A request waits for the user: pkexec's prompt is up.
  bool awaiting_approval() const;

  // Opens a session of this frame size on the device's input stream; true at once (size
  // unchanged) while a session is wanted, even when it is reconnecting.
  bool Start(int32_t width, int32_t height);
  // A session is wanted (Start succeeded and Stop has not been called).
  bool active() const;
  // The session's size moves on: the supervisor restarts it at that size.
  void Resize(int32_t width, int32_t height);
  // The session is open and the extension answers.
  bool running() const;
  // At least one application reads the system camera: the last count seen while a session runs,
  // else asked of the device now.
  bool connected();
  // The device was found at the last look (IsRegistered or the supervisor's).
  bool registered() const;
  // Pushes one frame without waiting; frames of another size, with the queue full, or while the
  // session is being re-established are dropped.
  void Send(const Image& frame);
  // Ends the session; harmless without one. The extension is told off the calling thread.
  void Stop();

  const std::string extension_path;
  // The last registration error; never cleared.
  std::string error;
  // The wanted session's frame size; 0 while stopped. Main thread only.
  int32_t width = 0;
  int32_t height = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavio
