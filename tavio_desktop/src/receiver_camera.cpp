// The controller's system camera: installing the camera extension, switching the virtual camera
// on and off, and following its state.
#include "receiver_controller.h"

#include <QPointer>

namespace tavio::app {

// Each step re-checks the controller after a wait: these also run from the poll, which nobody awaits.
QCoro::Task<> ReceiverController::startVirtualCamera() {
  QPointer<ReceiverController> self(this);
  VirtualCameraStatus status = co_await media_.native->virtualCameraStatus();
  if (!self) co_return;
  vcam_ = std::move(status);
  // Installing is needed either way; switching the camera on at start is the user's choice.
  if (!vcam_.registered || vcam_.awaitingApproval) {
    co_await installVirtualCamera(store_.vcamAutoStart());
  } else if (store_.vcamAutoStart()) {
    co_await setVirtualCamera(true, true);
  }
}

QCoro::Task<> ReceiverController::installVirtualCamera(bool switchOn) {
  QPointer<ReceiverController> self(this);
  TavioNative& native = *media_.native;
  const std::int64_t result = co_await native.registerVirtualCamera(true);
  VirtualCameraStatus status = co_await native.virtualCameraStatus();
  if (!self) co_return;
  vcam_ = std::move(status);
  // The extension may still be on its way up; the poll switches the camera on once it is.
  vcamInstallPending_ = result == 1 && !vcam_.registered;
  vcamOnWhenInstalled_ = switchOn;
  if (result < 0) post({QStringLiteral("vcamFailed"), {}, true, std::nullopt});
  if (vcam_.registered && switchOn) co_await setVirtualCamera(true);
  if (!self) co_return;
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::setVirtualCamera(bool on, bool quiet) {
  QPointer<ReceiverController> self(this);
  TavioNative& native = *media_.native;
  try {
    if (on) {
      co_await native.startVirtualCamera();
    } else {
      co_await native.stopVirtualCamera();
    }
  } catch (const TavioNativeException& e) {
    if (self && !quiet) post({QStringLiteral("vcamFailed"), {}, true, QString::fromStdString(e.message().value_or(""))});
  }
  VirtualCameraStatus status = co_await native.virtualCameraStatus();
  if (!self) co_return;
  vcam_ = std::move(status);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::unregisterVirtualCamera() {
  QPointer<ReceiverController> self(this);
  TavioNative& native = *media_.native;
  vcamInstallPending_ = false;
  co_await setVirtualCamera(false, true);
  if (!self) co_return;
  co_await native.registerVirtualCamera(false);
  VirtualCameraStatus status = co_await native.virtualCameraStatus();
  if (!self) co_return;
  vcam_ = std::move(status);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::loadCameraDriver(bool askAgain) {
  QPointer<ReceiverController> self(this);
  TavioNative& native = *media_.native;
  const std::int64_t result = co_await native.loadCameraDriver(askAgain);
  VirtualCameraStatus status = co_await native.virtualCameraStatus();
  if (!self) co_return;
  vcam_ = std::move(status);
  if (result < 0) post({QStringLiteral("vcamFailed"), {}, true, std::nullopt});
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::followVirtualCamera() {
  const bool changedState = stats_.vcamRunning() != vcam_.running || stats_.vcamConnected() != vcam_.connected;
  if (!changedState && !vcam_.awaitingApproval && !vcamInstallPending_) co_return;
  const bool waited = vcam_.awaitingApproval || vcamInstallPending_;
  QPointer<ReceiverController> self(this);
  VirtualCameraStatus status = co_await media_.native->virtualCameraStatus();
  if (!self) co_return;
  vcam_ = std::move(status);
  if (vcam_.registered) vcamInstallPending_ = false;
  if (waited && vcamOnWhenInstalled_ && vcam_.registered && !vcam_.running) co_await setVirtualCamera(true, true);
}

}  // namespace tavio::app
