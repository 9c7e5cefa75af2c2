// The receiver's output: the settings the pipeline renders with and their presets, person
// segmentation on demand, the preview texture and its quality, the background and overlay
// images, the placeholder the system camera shows while no phone sends and the language it is
// drawn in, and snapshots and recordings. Main thread; operations that wait are coroutines and end
// with changed().
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "notice.h"
#include "receiver_audio.h"
#include "store.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

class ReceiverOutput : public QObject {
  Q_OBJECT

 public:
  // The native client must outlive this; recordings take their sound from the audio's chosen output.
  ReceiverOutput(Store& store, TavioNative& native, const ReceiverAudio& audio);
  // Saves a change still waiting.
  ~ReceiverOutput() override;

  // Makes the preview texture and sends the preview mode, the settings, the placeholder and the
  // stored images.
  QCoro::Task<> start();
  // Saves a change still waiting and stops a recording.
  QCoro::Task<> shutdown();

  // Settings (receiver_output.cpp).
  const OutputSettings& requested() const { return requested_; }
  // The requested settings with an output taller than 2160 lines scaled down to 2160.
  OutputSettings effective() const;
  // Applies at once and saves 600 ms after the last of a burst of changes (shutdown and the
  // destructor save a change still waiting). Loads person segmentation first when the settings
  // need it and it is not loaded; a failed load is a "segmenterFailed" notice and is tried again
  // by the next such change. Changes that need it while it loads are sent once, when it has
  // loaded, as the settings requested then.
  QCoro::Task<> update(OutputSettings settings);
  QCoro::Task<> updateAdjust(std::function<ImageAdjust(const ImageAdjust&)> change);
  // The stored preset with the current picture-in-picture source; an unknown name does nothing.
  QCoro::Task<> applyPreset(const std::string& name);
  // Stores the requested settings under the name (an existing name keeps its place).
  void savePreset(const std::string& name);
  void deletePreset(const std::string& name);
  bool segmenterReady() const { return segmenterReady_; }
  const std::optional<QString>& segmenterError() const { return segmenterError_; }
  std::optional<std::int64_t> previewTextureId() const { return previewTextureId_; }
  // False only when the stored preview mode is "performance".
  bool previewLossless() const;
  // "performance" or anything else, taken as "quality".
  QCoro::Task<> setPreviewMode(const QString& mode);

  // Images and language (receiver_images.cpp). Files that cannot be loaded change nothing.
  QCoro::Task<> setBackgroundImage(const QString& path, bool save = true);
  // No path removes the overlay.
  QCoro::Task<> setOverlayImage(const std::optional<QString>& path, bool save = true);
  // The stored language, else the system locale's language ("en_US" gives "en").
  QString language() const;
  // No code follows the system again. The placeholder is drawn again in the new language.
  QCoro::Task<> setLanguage(const std::optional<QString>& code);

  // Snapshots and recordings (receiver_capture.cpp), into the XDG pictures and videos folders.
  // 1 records in real time; more records time-lapse, without sound.
  void setTimelapse(int factor);
  int timelapse() const { return timelapse_; }
  QCoro::Task<> snapshot();
  // Stopping waits until the movie is complete; meanwhile the recording is finishing, still counts
  // as recording, and a toggle does nothing.
  QCoro::Task<> toggleRecording();
  const std::optional<QString>& recordingPath() const { return recordingPath_; }
  // From a start until the movie of its stop is complete.
  bool recording() const { return recording_ || finishingRecording_; }
  bool finishingRecording() const { return finishingRecording_; }
  // Counts the recordings started and stopped here, so that a poll can tell its reply is older.
  int recordingToggles() const { return recordingToggles_; }
  // Whether the recorder runs, as statistics asked for after `toggles` recordings were started
  // or stopped read it; older statistics are ignored.
  void followRecorder(bool running, int toggles);

 Q_SIGNALS:
  void changed();
  void notices(const tavio::app::Notice& notice);

 private:
  QCoro::Task<> apply();
  QCoro::Task<> loadSegmenter();
  // Writes the requested output now when its delayed save has not run yet.
  void savePending();
  QCoro::Task<> applyPreviewMode();
  QCoro::Task<> sendPlaceholder();
  QCoro::Task<> loadStoredImages();
  void post(Notice notice);

  Store& store_;
  TavioNative& native_;
  const ReceiverAudio& audio_;
  OutputSettings requested_;
  QTimer saveTimer_;
  std::optional<std::int64_t> previewTextureId_;
  bool segmenterReady_ = false;
  bool segmenterLoading_ = false;
  std::optional<QString> segmenterError_;
  bool recording_ = false;
  bool finishingRecording_ = false;
  int recordingToggles_ = 0;
  std::optional<QString> recordingPath_;
  int timelapse_ = 1;
};

}  // namespace tavio::app
