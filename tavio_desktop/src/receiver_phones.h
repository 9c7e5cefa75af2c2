// The receiver's phones: the signalling server and its DNS-SD advertisement, the connected phones
// (one PhoneSlot each, at most four), which phone is active and shown by the pipeline, the local
// addresses, the receiver's name, PIN and certificate, and the USB bridge. Everything runs on the
// Qt event loop; operations that wait are coroutines and end with changed().
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "adb_bridge.h"
#include "lumacast_webrtc/certificate_store.h"
#include "lumacast_webrtc/discovery.h"
#include "lumacast_webrtc/ice_tcp_relay.h"
#include "lumacast_webrtc/net.h"
#include "lumacast_webrtc/signaling_server.h"
#include "notice.h"
#include "phone_slot.h"
#include "receiver_media.h"
#include "store.h"

namespace tavio::app {

class ReceiverPhones : public QObject {
  Q_OBJECT

 public:
  // `media` is complete (no missing parts). `server` overrides the signalling timings and port
  // range, `adb` the USB bridge's polling and where it looks for adb (tests).
  ReceiverPhones(Store& store, ReceiverMedia media, lumacast::SignalingOptions server, AdbBridge::Options adb);
  ~ReceiverPhones() override;

  // Finds the addresses, starts the server, its advertisement and the USB bridge.
  QCoro::Task<> start();
  // Phones are told the receiver stops; the server and the bridge stop.
  QCoro::Task<> shutdown();
  QCoro::Task<> setActive(std::shared_ptr<PhoneSlot> slot);
  QCoro::Task<> disconnect(std::shared_ptr<PhoneSlot> slot);
  // Restarts the server under the new name, closing every phone.
  QCoro::Task<> rename(const QString& name);
  QCoro::Task<> rotatePin();
  QCoro::Task<> setRequirePin(bool value);
  QCoro::Task<> forgetDevice(const QString& deviceId);
  QCoro::Task<> refreshAddresses();
  // Taps the frames of every phone with a stream again, and shows the active one: the pipeline
  // gets no frames.
  QCoro::Task<> restoreFrameTaps();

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

 Q_SIGNALS:
  // Anything but the phones' link statistics.
  void changed();
  // A phone's link statistics.
  void linkStatsChanged();
  // A phone has left and its slot is closed (before its "disconnected" notice).
  void phoneLeft();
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
  // Puts the active phone back as the pipeline's source when its attached tap is not the source.
  void followActiveSource();
  void onTapAttached(const PhoneSlot* slot);
  // Makes the texture the pipeline's source with the preview on; throws what the channel throws.
  QCoro::Task<> showSource(std::int64_t textureId);
  // Makes the texture the pipeline's source; a failure is logged.
  QCoro::Task<> switchActiveSource(std::int64_t textureId);

  Store& store_;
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
};

}  // namespace tavio::app
