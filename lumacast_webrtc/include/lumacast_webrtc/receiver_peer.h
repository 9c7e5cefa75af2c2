// The media side of one phone: answers the phone's offers on its signalling session, trades ICE
// candidates, and exposes the received stream, the phone's last state, the link statistics and
// the connection state. Receives only: control travels over the session.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lumacast_engine/peer_connection.h"
#include "lumacast_protocol/messages.h"
#include "lumacast_protocol/stats.h"
#include "lumacast_webrtc/ice_tcp_relay.h"

namespace lumacast {

class SenderSession;

class ReceiverPeer : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds statsInterval{1000};
    StatsReader::Clock clock = StatsReader::steadyMicros;
    // A phone whose session is classified usb is sent the loopback passive TCP candidate with
    // this relay's port instead of the agent's own, and its connections are routed to the agent.
    // Null (or not listening) sends every candidate as gathered.
    IceTcpRelay* iceTcpRelay = nullptr;
  };

  // Takes over the session and subscribes to its messages; the engine must outlive the peer.
  ReceiverPeer(std::shared_ptr<SenderSession> session, WebRtcEngine& engine, Options options, QObject* parent = nullptr);
  ReceiverPeer(std::shared_ptr<SenderSession> session, WebRtcEngine& engine, QObject* parent = nullptr)
      : ReceiverPeer(std::move(session), engine, Options{}, parent) {}
  ~ReceiverPeer() override;

  const std::shared_ptr<SenderSession>& session() const { return session_; }
  const std::shared_ptr<MediaStream>& remoteStream() const { return remoteStream_; }
  const std::optional<StateMessage>& state() const { return state_; }
  const LinkStats& linkStats() const { return linkStats_; }
  std::optional<PeerConnectionState> peerState() const { return peerState_; }

  // Sends the patch (CameraSettings keys) and shows its effect at once; the phone's next state
  // replaces the guess.
  void sendControl(const nlohmann::ordered_json& patch);
  void sendAction(const std::string& name, const nlohmann::ordered_json& args = nlohmann::ordered_json::object());
  // Ends the connection and the session; the peer is not used again.
  QCoro::Task<> close();

 Q_SIGNALS:
  void changed();
  // Inbound messages the peer does not handle itself; silent once closed.
  void messages(const lumacast::TavioMessage& message);

 private:
  void onMessage(const TavioMessage& message);
  QCoro::Task<> answer(std::string offerSdp);
  QCoro::Task<> addOrQueue(IceCandidate candidate);
  QCoro::Task<> pollStats();
  QCoro::Task<> closeConnection();
  void setRemoteStream(std::shared_ptr<MediaStream> stream);
  // The candidate as the phone gets it; routes the relay's port to the agent where it applies.
  std::string candidateForPhone(const std::string& candidate);

  std::shared_ptr<SenderSession> session_;
  WebRtcEngine& engine_;
  QMetaObject::Connection subscription_;
  std::shared_ptr<PeerConnection> connection_;
  std::vector<IceCandidate> pendingIce_;
  QPointer<IceTcpRelay> iceTcpRelay_;
  // The current connection's ICE user fragment while the relay routes to it.
  std::optional<std::string> relayedUfrag_;
  StatsReader statsReader_;
  QTimer statsTimer_;
  bool closed_ = false;

  std::shared_ptr<MediaStream> remoteStream_;
  std::optional<StateMessage> state_;
  LinkStats linkStats_;
  std::optional<PeerConnectionState> peerState_;
};

}  // namespace lumacast
