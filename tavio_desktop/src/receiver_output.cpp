// The output's settings: what the pipeline renders with, their presets, person segmentation on
// demand and the preview quality.
#include "receiver_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>

#include "app_paths.h"
#include "log.h"
#include "segmentation_need.h"

namespace tavio::app {

namespace {

constexpr int kMaxOutputLines = 2160;

QString segmenterModelPath() { return assetPath(QStringLiteral("models/selfie_segmentation.tflite")); }

}  // namespace

bool needsSegmentation(const OutputSettings& settings) {
  // Auto framing needs the person mask whatever the background. A replaced background needs it
  // only without chroma keying: with chroma on and auto framing off this is false.
  return settings.autoFrame || (settings.background.mode != BackgroundMode::none && !settings.chroma.enabled);
}

ReceiverOutput::ReceiverOutput(Store& store, TavioNative& native, const ReceiverAudio& audio)
    : store_(store), native_(native), audio_(audio), requested_(store.output()) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(600);
  // Writes what is requested when the timer fires, not what was requested when it was started.
  connect(&saveTimer_, &QTimer::timeout, this, [this] { store_.setOutput(requested_); });
}

ReceiverOutput::~ReceiverOutput() { savePending(); }

QCoro::Task<> ReceiverOutput::start() {
  QPointer<ReceiverOutput> self(this);
  previewTextureId_ = co_await native_.createPreviewTexture();
  if (!self) co_return;
  co_await applyPreviewMode();
  if (!self) co_return;
  co_await apply();
  if (!self) co_return;
  co_await sendPlaceholder();
  if (!self) co_return;
  co_await loadStoredImages();
  if (!self) co_return;
  Q_EMIT changed();
}

QCoro::Task<> ReceiverOutput::shutdown() {
  // Saved before the recorder is stopped, so a failing stop cannot lose the settings.
  savePending();
  try {
    if (recording_) co_await native_.stopRecording();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("stopping the output failed: ") + QString::fromUtf8(e.what()));
  }
}

void ReceiverOutput::post(Notice notice) { Q_EMIT notices(notice); }

OutputSettings ReceiverOutput::effective() const {
  OutputSettings effective = requested_;
  if (effective.height > kMaxOutputLines) {
    // Adding half the divisor, here by doubling both sides, rounds the width to the nearest
    // integer; it is then cut down to a multiple of 4. A 2160x3840 request gives 1215 and ends as
    // 1212x2160. The height is above 2160 here, so the divisor is never zero.
    const long long scaled =
        (static_cast<long long>(effective.width) * kMaxOutputLines * 2 + effective.height) / (2LL * effective.height);
    effective.width = static_cast<int>(scaled / 4 * 4);
    effective.height = kMaxOutputLines;
  }
  return effective;
}

QCoro::Task<> ReceiverOutput::update(OutputSettings settings) {
  requested_ = std::move(settings);
  Q_EMIT changed();
  // Starting a running timer restarts it: changes at 0 and 500 ms lead to one save at 1100 ms. As
  // this comes before apply(), a failing native call does not keep the change from being saved.
  saveTimer_.start();
  co_await apply();
}

void ReceiverOutput::savePending() {
  // A running timer is the only mark of an unsaved change, so without one nothing is written.
  // Stopping it below prevents a second save.
  if (!saveTimer_.isActive()) return;
  saveTimer_.stop();
  store_.setOutput(requested_);
}

QCoro::Task<> ReceiverOutput::updateAdjust(std::function<ImageAdjust(const ImageAdjust&)> change) {
  OutputSettings::Changes changes;
  // Starts from the requested adjustments, and the other settings are carried over by copyWith, so
  // changing one value leaves the rest alone.
  changes.adjust = change(requested_.adjust);
  co_await update(requested_.copyWith(changes));
}

QCoro::Task<> ReceiverOutput::applyPreset(const std::string& name) {
  const Presets presets = store_.presets();
  const auto preset = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.first == name; });
  if (preset == presets.end()) co_return;
  // A preset describes the look; which phone is inset is a matter of who is connected now.
  OutputSettings settings = preset->second;
  settings.pipSource = requested_.pipSource;
  co_await update(std::move(settings));
}

void ReceiverOutput::savePreset(const std::string& name) {
  store_.savePreset(name, requested_);
  Q_EMIT changed();
}

void ReceiverOutput::deletePreset(const std::string& name) {
  store_.deletePreset(name);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverOutput::apply() {
  QPointer<ReceiverOutput> self(this);
  if (needsSegmentation(effective()) && !segmenterReady_) {
    // A change made while the model loads is sent when the load ends, with whatever is requested
    // then; sending the settings captured before the wait could undo a newer change.
    if (segmenterLoading_) co_return;
    co_await loadSegmenter();
    if (!self) co_return;
  }
  // Computed after the wait, so it includes changes made during the load. It is also sent after a
  // load that failed with a native error; a change that needs no segmentation gets here directly,
  // even while the model loads.
  co_await native_.configure(effective());
}

QCoro::Task<> ReceiverOutput::loadSegmenter() {
  QPointer<ReceiverOutput> self(this);
  // Set before the first wait, so that an apply() running meanwhile does not start a second load.
  segmenterLoading_ = true;
  std::optional<QString> error;
  try {
    co_await native_.loadSegmenter(segmenterModelPath());
  } catch (const TavioNativeException& e) {
    // An exception without a message still sets the error, to an empty string; whether it is set,
    // not its text, marks the failure.
    error = QString::fromStdString(e.message().value_or(""));
  } catch (...) {
    // Left set, this flag would make apply() return early for every later change that needs
    // segmentation.
    if (self) segmenterLoading_ = false;
    throw;
  }
  if (!self) co_return;
  segmenterLoading_ = false;
  // Not ready after a failure: the next output that needs segmentation tries again.
  segmenterReady_ = !error;
  // A successful load stores no error here, which clears the one from an earlier attempt.
  segmenterError_ = error;
  Q_EMIT changed();
  if (error) post({QStringLiteral("segmenterFailed"), {}, true, segmenterError_});
}

bool ReceiverOutput::previewLossless() const { return store_.previewMode() != "performance"; }

QCoro::Task<> ReceiverOutput::setPreviewMode(const QString& mode) {
  store_.setPreviewMode(mode == QStringLiteral("performance") ? "performance" : "quality");
  Q_EMIT changed();
  co_await applyPreviewMode();
}

// Reads the mode back from the store, so setPreviewMode() has to store it first; start() restores
// the last choice the same way.
QCoro::Task<> ReceiverOutput::applyPreviewMode() { co_await native_.setPreviewMaxSide(previewLossless() ? 0 : 960); }

}  // namespace tavio::app
