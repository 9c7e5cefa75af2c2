// The receiver's system camera: installing the camera extension, switching the virtual camera on
// and off, loading the kernel driver, and following the camera's state as the statistics poll
// reads it. Main thread; the operations end with changed().
#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include "notice.h"
#include "store.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

class ReceiverCamera : public QObject {
  Q_OBJECT

 public:
  // The native client must outlive this.
  ReceiverCamera(Store& store, TavioNative& native);

  // Installs the camera when it is missing and switches it on when the store says so.
  QCoro::Task<> start();
  // Installs the camera extension; once it is there, the camera is switched on unless `switchOn`
  // is false (a start with "vcamAutoStart" off).
  QCoro::Task<> install(bool switchOn = true);
  // `quiet` keeps a failure from becoming a notice.
  QCoro::Task<> setRunning(bool on, bool quiet = false);
  QCoro::Task<> unregister();
  // The user asks for the kernel camera driver that V4L2-only applications need: the one step
  // that prompts for a password. A refusal is not asked again unless `askAgain`.
  QCoro::Task<> loadDriver(bool askAgain = false);
  // Reads the camera's state again when the statistics disagree with it or an installation is
  // under way, and switches a freshly installed camera on when it was asked to be.
  QCoro::Task<> follow(const PipelineStats& stats);
  const VirtualCameraStatus& status() const { return status_; }

 Q_SIGNALS:
  void changed();
  void notices(const tavio::app::Notice& notice);

 private:
  Store& store_;
  TavioNative& native_;
  VirtualCameraStatus status_;
  // An installation was asked for and its camera has not appeared yet.
  bool installPending_ = false;
  // Whether the camera is switched on once the installation asked for has finished.
  bool onWhenInstalled_ = true;
};

}  // namespace tavio::app
