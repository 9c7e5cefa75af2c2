// The output's snapshots and recordings: file names, the recording's size class and bit rate,
// and the notices that report them.
#include "receiver_output.h"

#include <QPointer>

#include <algorithm>

#include "lumacast_protocol/quality.h"
#include "media_files.h"

namespace tavio::app {

namespace {

// The smallest resolution at least as tall as the output, the largest when none is.
lumacast::VideoResolution recordingResolution(int outputHeight) {
  using lumacast::VideoResolution;
  // Relies on the enumerators having consecutive values in ascending height. An output 300 high
  // gets p360; one 2400 high passes every step and gets p2160.
  for (int i = static_cast<int>(VideoResolution::p360); i <= static_cast<int>(VideoResolution::p2160); ++i) {
    const auto resolution = static_cast<VideoResolution>(i);
    if (lumacast::height(resolution) >= outputHeight) return resolution;
  }
  return VideoResolution::p2160;
}

// An exception without a message gives an empty string.
QString nativeMessage(const TavioNativeException& e) { return QString::fromStdString(e.message().value_or("")); }

QString noFolder(QStandardPaths::StandardLocation location) {
  return QStringLiteral("cannot create a file in ") + mediaFolder(location);
}

}  // namespace

void ReceiverOutput::setTimelapse(int factor) {
  timelapse_ = std::max(1, factor);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverOutput::snapshot() {
  QPointer<ReceiverOutput> self(this);
  const std::optional<QString> path = reserveMediaFile(QStandardPaths::PicturesLocation, QStringLiteral(".png"));
  if (!path) {
    post({QStringLiteral("snapshotFailed"), {}, true, noFolder(QStandardPaths::PicturesLocation)});
    co_return;
  }
  try {
    co_await native_.snapshot(*path);
    if (!self) co_return;
    post({QStringLiteral("snapshotSaved"), {}, false, *path});
  } catch (const TavioNativeException& e) {
    releaseMediaFile(*path);
    if (!self) co_return;
    post({QStringLiteral("snapshotFailed"), {}, true, nativeMessage(e)});
  }
  Q_EMIT changed();
}

QCoro::Task<> ReceiverOutput::toggleRecording() {
  QPointer<ReceiverOutput> self(this);
  // The last movie is still being finished: the button is busy.
  if (finishingRecording_) co_return;
  if (recording_) {
    finishingRecording_ = true;
    Q_EMIT changed();
    // The plug-in answers once the movie is complete under its name: only then is it "saved". A
    // failing stop ends here; the poll reads whether the recorder still runs.
    try {
      co_await native_.stopRecording();
    } catch (const TavioNativeException&) {
      if (self) {
        finishingRecording_ = false;
        Q_EMIT changed();
      }
      throw;
    }
    if (!self) co_return;
    finishingRecording_ = false;
    recording_ = false;
    ++recordingToggles_;
    post({QStringLiteral("recordingSaved"), {}, false, recordingPath_});
    Q_EMIT changed();
    co_return;
  }
  const std::optional<QString> path = reserveMediaFile(QStandardPaths::MoviesLocation, QStringLiteral(".mp4"));
  if (!path) {
    post({QStringLiteral("recordFailed"), {}, true, noFolder(QStandardPaths::MoviesLocation)});
    co_return;
  }
  const OutputSettings effective = this->effective();
  RecordingRequest request;
  request.path = *path;
  request.bitrateKbps = lumacast::bitrateKbps(lumacast::StreamProfile::quality,
                                              recordingResolution(effective.height), effective.fps);
  request.fps = effective.fps;
  // Sound does not fit a sped-up picture.
  request.audio = timelapse_ == 1;
  const auto& outputs = audio_.outputs();
  const auto device =
      std::find_if(outputs.begin(), outputs.end(), [this](const auto& d) { return d.deviceId == audio_.outputId(); });
  // By the output's id, which is the sound server's name of it: the recorder takes that output's
  // monitor, never a microphone that happens to share its label.
  if (device != outputs.end()) request.audioDevice = QString::fromStdString(device->deviceId);
  request.timelapse = timelapse_;
  try {
    co_await native_.startRecording(std::move(request));
    if (!self) co_return;
    recording_ = true;
    ++recordingToggles_;
    recordingPath_ = *path;
  } catch (const TavioNativeException& e) {
    releaseMediaFile(*path);
    if (!self) co_return;
    post({QStringLiteral("recordFailed"), {}, true, nativeMessage(e)});
  }
  Q_EMIT changed();
}

void ReceiverOutput::followRecorder(bool running, int toggles) {
  if (toggles != recordingToggles_ || running == recording_) return;
  recording_ = running;
  Q_EMIT changed();
}

}  // namespace tavio::app
