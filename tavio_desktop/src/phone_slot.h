// One connected phone as the rest of the receiver sees it: its peer, a renderer for its stream
// whose frames are tapped into the native pipeline as a source, and the commands sent to it.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "lumacast_engine/video_renderer.h"
#include "lumacast_protocol/messages.h"
#include "lumacast_webrtc/receiver_peer.h"
#include "lumacast_webrtc/signaling_server.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

// Always held by a shared_ptr: work the slot starts on its own keeps it alive until it ends.
class PhoneSlot : public QObject, public std::enable_shared_from_this<PhoneSlot> {
  Q_OBJECT

 public:
  // Owns the peer and the renderer; the native client must outlive the slot.
  PhoneSlot(std::unique_ptr<lumacast::ReceiverPeer> peer, std::unique_ptr<lumacast::VideoRenderer> renderer,
            TavioNative& native);
  ~PhoneSlot() override;

  QString name() const;
  int slot() const { return session().slot(); }
  const std::string& deviceId() const { return session().hello().deviceId; }
  lumacast::SenderSession& session() const { return *peer_->session(); }
  lumacast::ReceiverPeer& peer() const { return *peer_; }

  const std::optional<lumacast::StateMessage>& state() const { return peer_->state(); }
  lumacast::CameraSettings settings() const;
  const lumacast::DeviceCaps& caps();
  const lumacast::LinkStats& stats() const { return peer_->linkStats(); }

  bool rendererReady() const { return rendererReady_; }
  bool tapped() const { return tapped_; }
  std::optional<std::int64_t> attachedTextureId() const { return attachedTextureId_; }
  std::optional<std::int64_t> textureId() const { return textureId_; }
  bool audioMuted() const { return audioMuted_; }

  QCoro::Task<> init();
  void control(const nlohmann::ordered_json& patch);
  void action(const std::string& name, const nlohmann::ordered_json& args = nlohmann::ordered_json::object());
  void setAudioMuted(bool muted);
  // Attaches the renderer's texture to the native pipeline unless it already is; true when tapped.
  QCoro::Task<bool> ensureFrameTap();
  // Detaches, disposes of the renderer and closes the peer (and with it the session). A tap
  // still being attached is detached as soon as its attach returns.
  QCoro::Task<> close();

 Q_SIGNALS:
  // Anything but the link statistics.
  void changed();
  // The link statistics differ from the last ones.
  void statsChanged();
  // The tap has just been attached and made the pipeline's active source.
  void tapAttached();

 private:
  QCoro::Task<> handleStream();
  void onPeerChanged();
  void applyMute() const;

  std::unique_ptr<lumacast::ReceiverPeer> peer_;
  std::unique_ptr<lumacast::VideoRenderer> renderer_;
  TavioNative& native_;
  QMetaObject::Connection peerSubscription_;

  bool rendererReady_ = false;
  bool tapped_ = false;
  std::optional<std::int64_t> attachedTextureId_;
  bool audioMuted_ = false;
  bool tapBusy_ = false;
  std::optional<lumacast::DeviceCaps> capsCache_;

  // Change detection: the peer has a single change signal for stream, state and statistics.
  std::optional<std::int64_t> textureId_;
  std::shared_ptr<lumacast::MediaStream> shownStream_;
  std::optional<lumacast::StateMessage> seenState_;
  std::optional<lumacast::PeerConnectionState> seenPeerState_;
  lumacast::LinkStats seenStats_;
  bool disposed_ = false;
  bool closed_ = false;
};

}  // namespace tavio::app
