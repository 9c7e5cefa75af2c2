// The controller's system camera: installing the camera extension, switching the virtual camera
// on and off, and following its state.
#include "receiver_controller.h"

namespace tavio::app {

QCoro::Task<> ReceiverController::startVirtualCamera() {
  vcam_ = co_await media_.native->virtualCameraStatus();
  if (!vcam_.registered || vcam_.awaitingApproval) {
    co_await installVirtualCamera();
  } else if (store_.vcamAutoStart()) {
    co_await setVirtualCamera(true, true);
  }
}

QCoro::Task<> ReceiverController::installVirtualCamera() {
  const std::int64_t result = co_await media_.native->registerVirtualCamera(true);
  vcam_ = co_await media_.native->virtualCameraStatus();
  // The extension may still be on its way up; the poll switches the camera on once it is.
  vcamInstallPending_ = result == 1 && !vcam_.registered;
  if (result < 0) post({QStringLiteral("vcamFailed"), {}, true, std::nullopt});
  if (vcam_.registered) co_await setVirtualCamera(true);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::setVirtualCamera(bool on, bool quiet) {
  try {
    if (on) {
      co_await media_.native->startVirtualCamera();
    } else {
      co_await media_.native->stopVirtualCamera();
    }
  } catch (const TavioNativeException& e) {
    if (!quiet) post({QStringLiteral("vcamFailed"), {}, true, QString::fromStdString(e.message().value_or(""))});
  }
  vcam_ = co_await media_.native->virtualCameraStatus();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::unregisterVirtualCamera() {
  vcamInstallPending_ = false;
  co_await setVirtualCamera(false, true);
  co_await media_.native->registerVirtualCamera(false);
  vcam_ = co_await media_.native->virtualCameraStatus();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::loadCameraDriver(bool askAgain) {
  const std::int64_t result = co_await media_.native->loadCameraDriver(askAgain);
  vcam_ = co_await media_.native->virtualCameraStatus();
  if (result < 0) post({QStringLiteral("vcamFailed"), {}, true, std::nullopt});
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::followVirtualCamera() {
  const bool changedState = stats_.vcamRunning() != vcam_.running || stats_.vcamConnected() != vcam_.connected;
  if (!changedState && !vcam_.awaitingApproval && !vcamInstallPending_) co_return;
  const bool waited = vcam_.awaitingApproval || vcamInstallPending_;
  vcam_ = co_await media_.native->virtualCameraStatus();
  if (vcam_.registered) vcamInstallPending_ = false;
  if (waited && vcam_.registered && !vcam_.running) co_await setVirtualCamera(true, true);
}

}  // namespace tavio::app
