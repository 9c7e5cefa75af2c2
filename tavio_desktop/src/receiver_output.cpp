// The controller's output side: the settings the pipeline renders with and the preview quality.
#include "receiver_controller.h"

namespace tavio::app {

namespace {

constexpr int kMaxOutputLines = 2160;

}  // namespace

OutputSettings ReceiverController::output() const {
  OutputSettings effective = requestedOutput_;
  if (effective.height > kMaxOutputLines) {
    const long long scaled =
        (static_cast<long long>(effective.width) * kMaxOutputLines * 2 + effective.height) / (2LL * effective.height);
    effective.width = static_cast<int>(scaled / 4 * 4);
    effective.height = kMaxOutputLines;
  }
  return effective;
}

QCoro::Task<> ReceiverController::updateOutput(OutputSettings settings) {
  requestedOutput_ = std::move(settings);
  Q_EMIT changed();
  saveTimer_.start();
  co_await applyOutput();
}

QCoro::Task<> ReceiverController::applyOutput() {
  co_await media_.native->configure(output());
}

QCoro::Task<> ReceiverController::applyPreviewMode() {
  const bool lossless = store_.previewMode() != "performance";
  co_await media_.native->setPreviewMaxSide(lossless ? 0 : 960);
}

}  // namespace tavio::app
