// The USB path for Android phones: on every device attached with USB debugging, adb forwards the
// phone's own signalling port back to ours ("adb reverse"), and the port next to it that media
// over TCP comes in on, so the phone reaches the receiver at 127.0.0.1. Devices are polled every few seconds; failures only mean the USB path is not there.
#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tavio::app {

struct AdbBridgeOptions {
  std::chrono::milliseconds interval = std::chrono::seconds(3);
  // Searched first for "platform-tools/adb"; empty means the running executable's directory.
  QString appDir;
  // How long one adb command may take before it counts as failed.
  std::chrono::milliseconds commandLimit = std::chrono::seconds(10);
};

class AdbBridge : public QObject {
  Q_OBJECT

 public:
  using Options = AdbBridgeOptions;

  explicit AdbBridge(int port, Options options = {});
  // Kills the adb command under way; its poll ends before this returns.
  ~AdbBridge() override;

  // Finds adb; when there is one, polls once and then at every interval. Without adb the bridge
  // stays idle.
  QCoro::Task<> start();
  // Ends polling (a poll already under way finishes).
  void stop();

  // Serials of the devices with both ports forwarded, in the order they were set up.
  const QStringList& devices() const { return forwarded_; }
  const std::optional<QString>& adbPath() const { return adbPath_; }
  bool polling() const { return timer_.isActive(); }
  int port() const { return port_; }

  // The places adb is looked for, in order, before the executable search path.
  static QStringList candidates(const QString& appDir, const QProcessEnvironment& env);
  // The first candidate that is a file, else "adb" when "adb version" runs through the search
  // path, else nothing.
  static QCoro::Task<std::optional<QString>> findAdb(QString appDir,
                                                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Serials of the devices that "adb devices" lists as online (state "device").
  static QStringList onlineDevices(const QString& listing);

 Q_SIGNALS:
  void changed();

 private:
  // Commands run as children of `owner`, which the bridge kills when it goes.
  static QCoro::Task<std::optional<QString>> findAdb(QString appDir, std::chrono::milliseconds limit, QObject* owner);
  QCoro::Task<> poll();

  int port_;
  Options options_;
  std::optional<QString> adbPath_;
  QTimer timer_;
  QStringList forwarded_;
  bool polling_ = false;  // a poll is under way
  bool stopped_ = false;
  bool closing_ = false;  // being destroyed: a resumed poll must not go on
};

}  // namespace tavio::app
