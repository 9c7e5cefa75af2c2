// The controller's output side: the settings the pipeline renders with, their presets, person
// segmentation on demand and the preview quality.
#include "app_paths.h"
#include "receiver_controller.h"
#include "segmentation_need.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>

namespace tavio::app {

namespace {

constexpr int kMaxOutputLines = 2160;

QString segmenterModelPath() { return assetPath(QStringLiteral("models/selfie_segmentation.tflite")); }

}  // namespace

bool needsSegmentation(const OutputSettings& settings) {
  return settings.autoFrame || (settings.background.mode != BackgroundMode::none && !settings.chroma.enabled);
}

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

void ReceiverController::savePendingOutput() {
  if (!saveTimer_.isActive()) return;
  saveTimer_.stop();
  store_.setOutput(requestedOutput_);
}

QCoro::Task<> ReceiverController::updateAdjust(std::function<ImageAdjust(const ImageAdjust&)> change) {
  OutputSettings::Changes changes;
  changes.adjust = change(requestedOutput_.adjust);
  co_await updateOutput(requestedOutput_.copyWith(changes));
}

QCoro::Task<> ReceiverController::applyPreset(const std::string& name) {
  const Presets presets = store_.presets();
  const auto preset = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.first == name; });
  if (preset == presets.end()) co_return;
  // A preset describes the look; which phone is inset is a matter of who is connected now.
  OutputSettings settings = preset->second;
  settings.pipSource = requestedOutput_.pipSource;
  co_await updateOutput(std::move(settings));
}

void ReceiverController::savePreset(const std::string& name) {
  store_.savePreset(name, requestedOutput_);
  Q_EMIT changed();
}

void ReceiverController::deletePreset(const std::string& name) {
  store_.deletePreset(name);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::applyOutput() {
  QPointer<ReceiverController> self(this);
  if (needsSegmentation(output()) && !segmenterReady_) {
    // A change made while the model loads is sent when the load ends, with whatever is requested
    // then; sending the settings captured before the wait could undo a newer change.
    if (segmenterLoading_) co_return;
    co_await loadSegmenter();
    if (!self) co_return;
  }
  co_await media_.native->configure(output());
}

QCoro::Task<> ReceiverController::loadSegmenter() {
  QPointer<ReceiverController> self(this);
  segmenterLoading_ = true;
  std::optional<QString> error;
  try {
    co_await media_.native->loadSegmenter(segmenterModelPath());
  } catch (const TavioNativeException& e) {
    error = QString::fromStdString(e.message().value_or(""));
  } catch (...) {
    if (self) segmenterLoading_ = false;
    throw;
  }
  if (!self) co_return;
  segmenterLoading_ = false;
  // Not ready after a failure: the next output that needs segmentation tries again.
  segmenterReady_ = !error;
  segmenterError_ = error;
  Q_EMIT changed();
  if (error) post({QStringLiteral("segmenterFailed"), {}, true, segmenterError_});
}

bool ReceiverController::previewLossless() const { return store_.previewMode() != "performance"; }

QCoro::Task<> ReceiverController::setPreviewMode(const QString& mode) {
  store_.setPreviewMode(mode == QStringLiteral("performance") ? "performance" : "quality");
  Q_EMIT changed();
  co_await applyPreviewMode();
}

QCoro::Task<> ReceiverController::applyPreviewMode() {
  co_await media_.native->setPreviewMaxSide(previewLossless() ? 0 : 960);
}

}  // namespace tavio::app
