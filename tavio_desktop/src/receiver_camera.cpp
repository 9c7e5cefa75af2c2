#include "receiver_camera.h"

#include <QPointer>

namespace tavio::app {

ReceiverCamera::ReceiverCamera(Store& store, TavioNative& native) : store_(store), native_(native) {}

// Each step re-checks this after a wait: these also run from the poll, which nobody awaits.
QCoro::Task<> ReceiverCamera::start() {
  QPointer<ReceiverCamera> self(this);
  VirtualCameraStatus status = co_await native_.virtualCameraStatus();
  if (!self) co_return;
  status_ = std::move(status);
  // Installing is needed either way; switching the camera on at start is the user's choice.
  if (!status_.registered || status_.awaitingApproval) {
    co_await install(store_.vcamAutoStart());
  } else if (store_.vcamAutoStart()) {
    co_await setRunning(true, true);
  } else {
    Q_EMIT changed();
  }
}

QCoro::Task<> ReceiverCamera::install(bool switchOn) {
  QPointer<ReceiverCamera> self(this);
  const std::int64_t result = co_await native_.registerVirtualCamera(true);
  VirtualCameraStatus status = co_await native_.virtualCameraStatus();
  if (!self) co_return;
  status_ = std::move(status);
  // The extension may still be on its way up; the poll switches the camera on once it is.
  installPending_ = result == 1 && !status_.registered;
  onWhenInstalled_ = switchOn;
  if (result < 0) Q_EMIT notices({QStringLiteral("vcamFailed"), {}, true, std::nullopt});
  if (status_.registered && switchOn) co_await setRunning(true);
  if (!self) co_return;
  Q_EMIT changed();
}

QCoro::Task<> ReceiverCamera::setRunning(bool on, bool quiet) {
  QPointer<ReceiverCamera> self(this);
  try {
    if (on) {
      co_await native_.startVirtualCamera();
    } else {
      co_await native_.stopVirtualCamera();
    }
  } catch (const TavioNativeException& e) {
    if (self && !quiet) {
      Q_EMIT notices({QStringLiteral("vcamFailed"), {}, true, QString::fromStdString(e.message().value_or(""))});
    }
  }
  VirtualCameraStatus status = co_await native_.virtualCameraStatus();
  if (!self) co_return;
  status_ = std::move(status);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverCamera::unregister() {
  QPointer<ReceiverCamera> self(this);
  installPending_ = false;
  co_await setRunning(false, true);
  if (!self) co_return;
  co_await native_.registerVirtualCamera(false);
  VirtualCameraStatus status = co_await native_.virtualCameraStatus();
  if (!self) co_return;
  status_ = std::move(status);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverCamera::loadDriver(bool askAgain) {
  QPointer<ReceiverCamera> self(this);
  const std::int64_t result = co_await native_.loadCameraDriver(askAgain);
  VirtualCameraStatus status = co_await native_.virtualCameraStatus();
  if (!self) co_return;
  status_ = std::move(status);
  if (result < 0) Q_EMIT notices({QStringLiteral("vcamFailed"), {}, true, std::nullopt});
  Q_EMIT changed();
}

QCoro::Task<> ReceiverCamera::follow(const PipelineStats& stats) {
  const bool changedState = stats.vcamRunning() != status_.running || stats.vcamConnected() != status_.connected;
  if (!changedState && !status_.awaitingApproval && !installPending_) co_return;
  const bool waited = status_.awaitingApproval || installPending_;
  QPointer<ReceiverCamera> self(this);
  VirtualCameraStatus status = co_await native_.virtualCameraStatus();
  if (!self) co_return;
  const bool differs = status != status_;
  status_ = std::move(status);
  if (status_.registered) installPending_ = false;
  if (waited && onWhenInstalled_ && status_.registered && !status_.running) {
    co_await setRunning(true, true);
  } else if (differs) {
    Q_EMIT changed();
  }
}

}  // namespace tavio::app
