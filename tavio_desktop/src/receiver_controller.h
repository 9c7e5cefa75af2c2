// The owner of the receiving side: the signalling server and its DNS-SD advertisement, the
// connected phones (one PhoneSlot each, at most four), which phone is active, the local
// addresses, the USB bridge and the notice feed; and the output side: the pipeline's settings,
// images and placeholder, snapshots and recordings, the system camera and the audio output.
// Everything runs on the Qt event loop; operations that wait are coroutines and end with
// changed().
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "adb_bridge.h"
#include "lumacast_engine/peer_connection.h"
#include "lumacast_engine/video_renderer.h"
#include "lumacast_webrtc/discovery.h"
#include "lumacast_webrtc/certificate_store.h"
#include "lumacast_webrtc/ice_tcp_relay.h"
#include "lumacast_webrtc/net.h"
#include "lumacast_webrtc/signaling_server.h"
#include "notice.h"
#include "phone_slot.h"
#include "store.h"
#include "tavio_native/tavio_native.h"
#include "toolkit/qt_messenger.h"

namespace tavio::app {

// What a phone's media needs. Missing parts fall back to no engine (offers go unanswered), a
// renderer without frames and a native client without a plug-in, so the signalling side works
// on its own.
struct ReceiverMedia {
  lumacast::WebRtcEngine* engine = nullptr;
  TavioNative* native = nullptr;
  std::function<std::unique_ptr<lumacast::VideoRenderer>()> renderer;
};

class ReceiverController : public QObject {
  Q_OBJECT

 public:
  // `server` overrides the signalling timings and port range, `adb` the USB bridge's polling and
  // where it looks for adb (tests).
  explicit ReceiverController(Store& store, lumacast::SignalingOptions server = {}, AdbBridge::Options adb = {},
                              ReceiverMedia media = {});
  ~ReceiverController() override;

  QCoro::Task<> start();
  QCoro::Task<> shutdown();
  QCoro::Task<> setActive(std::shared_ptr<PhoneSlot> slot);
  QCoro::Task<> disconnect(std::shared_ptr<PhoneSlot> slot);
  QCoro::Task<> rename(const QString& name);
  QCoro::Task<> rotatePin();
  QCoro::Task<> setRequirePin(bool value);
  QCoro::Task<> forgetDevice(const QString& deviceId);
  QCoro::Task<> refreshAddresses();

  // Output (receiver_output.cpp).
  // The requested settings with an output taller than 2160 lines scaled down to 2160.
  OutputSettings output() const;
  // Applies at once and saves 600 ms after the last of a burst of changes (shutdown and the
  // destructor save a change still waiting). Loads person segmentation first when the settings
  // need it and it is not loaded; a failed load is a "segmenterFailed" notice and is tried again
  // by the next such change. Changes that need it while it loads are sent once, when it has
  // loaded, as the settings requested then.
  QCoro::Task<> updateOutput(OutputSettings settings);
  QCoro::Task<> updateAdjust(std::function<ImageAdjust(const ImageAdjust&)> change);
  // The stored preset with the current picture-in-picture source; an unknown name does nothing.
  QCoro::Task<> applyPreset(const std::string& name);
  // Stores the requested settings under the name (an existing name keeps its place).
  void savePreset(const std::string& name);
  void deletePreset(const std::string& name);
  // False only when the stored preview mode is "performance".
  bool previewLossless() const;
  // "performance" or anything else, taken as "quality".
  QCoro::Task<> setPreviewMode(const QString& mode);
  bool segmenterReady() const { return segmenterReady_; }
  const std::optional<QString>& segmenterError() const { return segmenterError_; }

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
  // Seconds recorded so far, as the last poll read them.
  double recordSeconds() const { return stats_.recordSeconds(); }
  const std::optional<QString>& recordingPath() const { return recordingPath_; }

  // Audio output (receiver_audio.cpp).
  QCoro::Task<> refreshAudioOutputs();
  // No id plays on the system's default output.
  QCoro::Task<> selectAudioOutput(const std::optional<std::string>& deviceId);
  const std::vector<lumacast::MediaDeviceInfo>& audioOutputs() const { return audioOutputs_; }
  const std::optional<std::string>& audioOutputId() const { return audioOutputId_; }
  // The first output labelled "Tavio Microphone" (any case), which other applications record
  // from as a microphone.
  std::optional<lumacast::MediaDeviceInfo> vbCable() const;
  // Makes the "Tavio Microphone" unless it is there already, then lists the outputs again. A
  // failure is the notice "microphoneFailed" with the sound server's message; a call while one
  // runs does nothing.
  QCoro::Task<> createVirtualMicrophone();

  // System camera (receiver_camera.cpp).
  // Installs the camera extension; once it is there, the camera is switched on unless `switchOn`
  // is false (a start with "vcamAutoStart" off).
  QCoro::Task<> installVirtualCamera(bool switchOn = true);
  // `quiet` keeps a failure from becoming a notice.
  QCoro::Task<> setVirtualCamera(bool on, bool quiet = false);
  QCoro::Task<> unregisterVirtualCamera();
  // The user asks for the kernel camera driver that V4L2-only applications need: the one step
  // that prompts for a password. A refusal is not asked again unless `askAgain`.
  QCoro::Task<> loadCameraDriver(bool askAgain = false);

  QString pairingUri() const;
  // The link a phone's browser opens: https://<best address>:<port>/#pin=<PIN>. The PIN sits in
  // the fragment, which browsers never send to a server nor put in a Referer.
  QString browserUri() const;
  // The same over USB, where adb reverse makes the phone's localhost this receiver (a secure
  // context with no certificate): http://localhost:<port>/#pin=<PIN>.
  QString usbBrowserUri() const;
  // SHA-256 fingerprint of the receiver's own certificate (colon-separated hex), empty before start.
  QString certificateFingerprint() const { return QString::fromStdString(identity_.facts.sha256Fingerprint); }
  // Base64 SHA-256 of its public key, as certificate pinning lists take it.
  QString certificateKeyHash() const { return QString::fromStdString(identity_.facts.spkiSha256Base64); }
  QString receiverName() const;
  QString pin() const;

  // Admission callbacks handed to the signalling server.
  lumacast::SignalingServer::Admission pinCheck(const lumacast::HelloMessage& hello) const;
  static nlohmann::ordered_json limitsFor(const lumacast::HelloMessage& hello);

  Store& store() const { return store_; }
  TavioNative& native() const { return *media_.native; }
  lumacast::SignalingServer* server() const { return server_.get(); }
  // Where phones on USB send media over TCP, listening beside the signalling port.
  const lumacast::IceTcpRelay& iceTcpRelay() const { return iceTcpRelay_; }
  int port() const { return port_; }
  // The USB bridge, from start on.
  AdbBridge* adb() const { return adb_.get(); }
  const lumacast::ReceiverAdvertiser& advertiser() const { return advertiser_; }
  const std::vector<lumacast::LocalAddress>& addresses() const { return addresses_; }
  const std::vector<std::shared_ptr<PhoneSlot>>& slots() const { return slots_; }
  std::shared_ptr<PhoneSlot> active() const { return active_; }
  std::optional<std::int64_t> activeTextureId() const { return activeTextureId_; }
  const OutputSettings& requestedOutput() const { return requestedOutput_; }
  std::optional<std::int64_t> previewTextureId() const { return previewTextureId_; }
  const PipelineStats& stats() const { return stats_; }
  const VirtualCameraStatus& vcam() const { return vcam_; }
  // From a start until the movie of its stop is complete.
  bool recording() const { return recording_ || finishingRecording_; }
  bool finishingRecording() const { return finishingRecording_; }

 Q_SIGNALS:
  void changed();
  void notices(const tavio::app::Notice& notice);

 private:
  QCoro::Task<> startServer();
  QCoro::Task<> stopServer();
  QCoro::Task<> restartServer();
  QCoro::Task<> advertise();
  QCoro::Task<> onSession(std::shared_ptr<lumacast::SenderSession> session);
  QCoro::Task<> onSessionEnd(std::shared_ptr<PhoneSlot> slot);
  void onReject(const lumacast::HelloMessage& hello, lumacast::RejectReason reason);
  QCoro::Task<> closeAllSlots();
  void post(Notice notice);
  bool listed(const std::shared_ptr<PhoneSlot>& slot) const;
  // The active phone's texture when its tap is attached.
  std::optional<std::int64_t> activeAttachedTexture() const;
  void onSlotChanged();
  void onTapAttached(const PhoneSlot* slot);
  // Makes the texture the pipeline's source with the preview on; throws what the channel throws.
  QCoro::Task<> showSource(std::int64_t textureId);
  // Makes the texture the pipeline's source; a failure is logged.
  QCoro::Task<> switchActiveSource(std::int64_t textureId);
  QCoro::Task<> poll();
  QCoro::Task<> applyOutput();
  QCoro::Task<> loadSegmenter();
  // Writes the requested output now when its delayed save has not run yet.
  void savePendingOutput();
  QCoro::Task<> applyPreviewMode();
  QCoro::Task<> sendPlaceholder();
  QCoro::Task<> loadStoredImages();
  QCoro::Task<> startVirtualCamera();
  QCoro::Task<> followVirtualCamera();

  Store& store_;
  std::unique_ptr<lumacast::WebRtcEngine> ownEngine_;
  std::unique_ptr<toolkit::QtMessenger> ownMessenger_;
  std::unique_ptr<TavioNative> ownNative_;
  ReceiverMedia media_;
  lumacast::SignalingOptions serverOptions_;
  lumacast::StoredIdentity identity_;
  AdbBridge::Options adbOptions_;
  std::unique_ptr<lumacast::SignalingServer> server_;
  lumacast::ReceiverAdvertiser advertiser_;
  lumacast::IceTcpRelay iceTcpRelay_;
  std::unique_ptr<AdbBridge> adb_;
  int port_ = 47800;
  std::vector<lumacast::LocalAddress> addresses_;
  std::vector<std::shared_ptr<PhoneSlot>> slots_;
  std::shared_ptr<PhoneSlot> active_;
  std::optional<std::int64_t> activeTextureId_;
  QTimer pollTimer_;
  bool polling_ = false;
  OutputSettings requestedOutput_;
  QTimer saveTimer_;
  std::optional<std::int64_t> previewTextureId_;
  PipelineStats stats_;
  VirtualCameraStatus vcam_;
  // An installation was asked for and its camera has not appeared yet.
  bool vcamInstallPending_ = false;
  // Whether the camera is switched on once the installation asked for has finished.
  bool vcamOnWhenInstalled_ = true;
  bool recording_ = false;
  bool finishingRecording_ = false;
  // Counts the recordings started and stopped here, so that a poll can tell its reply is older.
  int recordingToggles_ = 0;
  std::optional<QString> recordingPath_;
  int timelapse_ = 1;
  std::vector<lumacast::MediaDeviceInfo> audioOutputs_;
  std::optional<std::string> audioOutputId_;
  bool creatingMicrophone_ = false;
  bool segmenterReady_ = false;
  bool segmenterLoading_ = false;
  std::optional<QString> segmenterError_;
};

}  // namespace tavio::app
