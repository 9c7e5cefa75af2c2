// The receiver: its parts, made and started and shut down together, each with its own change
// signals, and the notices they post. Phones (server, sessions, slots, the active choice,
// addresses, the USB bridge), the output (settings, presets, images, language, capture), the
// system camera, the audio routing and the statistics poll. Everything runs on the Qt event loop.
#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

#include "adb_bridge.h"
#include "lumacast_webrtc/signaling_server.h"
#include "notice.h"
#include "receiver_audio.h"
#include "receiver_camera.h"
#include "receiver_media.h"
#include "receiver_output.h"
#include "receiver_phones.h"
#include "receiver_poll.h"
#include "store.h"
#include "toolkit/qt_messenger.h"

namespace tavio::app {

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

  Store& store() const { return store_; }
  TavioNative& native() const { return *media_.native; }
  ReceiverPhones& phones() const { return *phones_; }
  ReceiverOutput& output() const { return *output_; }
  ReceiverCamera& camera() const { return *camera_; }
  ReceiverAudio& audio() const { return *audio_; }
  ReceiverPoll& poll() const { return *poll_; }

 Q_SIGNALS:
  // Every part's notices.
  void notices(const tavio::app::Notice& notice);

 private:
  // A phone has left: the picture-in-picture source goes with it.
  void onPhoneLeft();

  Store& store_;
  std::unique_ptr<lumacast::WebRtcEngine> ownEngine_;
  std::unique_ptr<toolkit::QtMessenger> ownMessenger_;
  std::unique_ptr<TavioNative> ownNative_;
  ReceiverMedia media_;
  std::unique_ptr<ReceiverAudio> audio_;
  std::unique_ptr<ReceiverOutput> output_;
  std::unique_ptr<ReceiverCamera> camera_;
  std::unique_ptr<ReceiverPhones> phones_;
  std::unique_ptr<ReceiverPoll> poll_;
};

}  // namespace tavio::app
