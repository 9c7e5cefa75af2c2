// The plug-in's end of the system camera: finds the "Tavio Camera" device that the camera
// extension (tavio-camera) serves, opens a session on its input stream and pushes every output
// frame into that stream's buffer queue. It also installs and removes the extension, and loads the
// v4l2loopback driver when the user asks for it.
//
// There is no lock here: the pipeline serialises Start, Stop, Send, connected, Register and
// RequestDriver under its virtual camera lock. Register, RequestDriver, the status reads and the
// installer's outcomes belong to the main thread; Send runs on the pipeline's worker.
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
  // The device is served (by unique ID, or else by name).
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
  // unchanged) when one runs already.
  bool Start(int32_t width, int32_t height);
  bool running() const;
  // At least one application reads the system camera.
  bool connected();
  // Pushes one frame without waiting; frames of another size, or with the queue full, are dropped.
  void Send(const Image& frame);
  // Ends the session; harmless without one.
  void Stop();

  const std::string extension_path;
  // The last registration error; never cleared.
  std::string error;
  // The running session's frame size; 0 while stopped.
  int32_t width = 0;
  int32_t height = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavio
