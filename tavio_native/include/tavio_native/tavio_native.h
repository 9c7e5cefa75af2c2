// The app's client of the native plug-in's method channel "tavio_native": one awaitable call per
// native operation, with typed arguments and decoded replies. Error replies throw
// TavioNativeException; when no plug-in answers the channel, calls complete with their "absent"
// result (false, -2, the empty status, empty statistics) so that the app runs without it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "tavio_native/output_settings.h"
#include "toolkit/method_channel.h"
#include "toolkit/value.h"

namespace tavio::app {

class TavioNativeException : public std::exception {
 public:
  TavioNativeException(std::string code, std::optional<std::string> message);

  const std::string& code() const { return code_; }
  const std::optional<std::string>& message() const { return message_; }
  // "TavioNativeException(<code>): <message>" ("null" for an absent message).
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string code_;
  std::optional<std::string> message_;
  std::string text_;
};

struct VirtualCameraStatus {
  bool loaded = false;
  bool registered = false;
  bool running = false;
  bool connected = false;
  bool awaitingApproval = false;
  QString dllPath;

  bool operator==(const VirtualCameraStatus&) const = default;
};

// The "stats" reply, read leniently: numbers that are missing or not numbers read 0, flags that
// are not the boolean true read false.
class PipelineStats {
 public:
  PipelineStats() = default;
  explicit PipelineStats(toolkit::Map map) : map_(std::move(map)) {}

  double inFps() const { return number("inFps"); }
  double outFps() const { return number("outFps"); }
  double processMs() const { return number("processMs"); }
  double recordSeconds() const { return number("recordSeconds"); }
  int sourceWidth() const { return static_cast<int>(number("sourceWidth")); }
  int sourceHeight() const { return static_cast<int>(number("sourceHeight")); }
  bool frameTap() const { return flag("frameTap"); }
  bool vcamRunning() const { return flag("vcamRunning"); }
  bool vcamConnected() const { return flag("vcamConnected"); }
  bool recording() const { return flag("recording"); }

  const toolkit::Map& map() const { return map_; }

 private:
  double number(const char* key) const;
  bool flag(const char* key) const;

  toolkit::Map map_;
};

// An RGBA bitmap (4 bytes a pixel: R, G, B, A) placed on the output, used for the overlay.
struct OutputBitmap {
  QByteArray rgba;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  double opacity = 1.0;

  // Exactly the keys "rgba", "width", "height", "x", "y", "opacity".
  toolkit::Map toMap() const;
};

// The arguments of startRecording; unset members take the plug-in's defaults.
struct RecordingRequest {
  QString path{};
  int bitrateKbps = 8000;
  int fps = 0;  // 0: the output rate
  bool audio = true;
  // The audio output whose sound is recorded, by its device id (the sound server's sink name);
  // empty: the default output.
  QString audioDevice{};
  int timelapse = 1;
};

class TavioNative {
 public:
  static constexpr const char* kChannelName = "tavio_native";

  // The process-wide client on the app's messenger, made on first use.
  static TavioNative& instance();
  explicit TavioNative(toolkit::Messenger& messenger);

  QCoro::Task<bool> attachSource(std::int64_t textureId);
  QCoro::Task<> detachSource(std::int64_t textureId);
  QCoro::Task<> setActiveSource(std::int64_t textureId);
  // Absent when no plug-in answers.
  QCoro::Task<std::optional<std::int64_t>> createPreviewTexture();
  QCoro::Task<> setPreviewEnabled(bool enabled);
  QCoro::Task<> setPreviewMaxSide(int maxSide);
  QCoro::Task<> configure(OutputSettings settings);
  // No overlay sends an empty map, which removes the overlay.
  QCoro::Task<> setOverlay(std::optional<OutputBitmap> overlay);
  QCoro::Task<> setBackgroundImage(QByteArray rgba, int width, int height);
  QCoro::Task<> setPlaceholder(QByteArray rgba, int width, int height);
  QCoro::Task<VirtualCameraStatus> virtualCameraStatus();
  QCoro::Task<std::int64_t> registerVirtualCamera(bool install = true);
  // Only when the user asks: loads the v4l2loopback driver behind a system password prompt. 1 asked
  // (awaitingApproval while the prompt is up), 0 the driver's device exists, -3 refused before
  // and not asked again (`askAgain` asks anyway), -2 no plug-in.
  QCoro::Task<std::int64_t> loadCameraDriver(bool askAgain = false);
  QCoro::Task<> startVirtualCamera();
  QCoro::Task<> stopVirtualCamera();
  QCoro::Task<> startRecording(RecordingRequest request);
  // Returns once the movie is complete under its name.
  QCoro::Task<> stopRecording();
  QCoro::Task<> snapshot(QString path);
  QCoro::Task<> loadSegmenter(QString path);
  QCoro::Task<PipelineStats> stats();

 private:
  // The reply's result; absent when no plug-in answers. Error replies throw
  // TavioNativeException; a "not implemented" reply throws toolkit::MethodNotImplemented.
  QCoro::Task<std::optional<toolkit::Value>> _call(std::string method, toolkit::Value arguments = {});

  toolkit::MethodChannel _channel;
};

}  // namespace tavio::app
