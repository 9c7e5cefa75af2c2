#include "lumacast_webrtc/receiver_peer.h"

#include <QPointer>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

#include "lumacast_webrtc/ice_tcp.h"
#include "lumacast_webrtc/logging.h"
#include "lumacast_webrtc/signaling_server.h"
#include "toolkit/detached.h"

namespace lumacast {

ReceiverPeer::ReceiverPeer(std::shared_ptr<SenderSession> session, WebRtcEngine& engine, Options options,
                           QObject* parent)
    : QObject(parent),
      session_(std::move(session)),
      engine_(engine),
      iceTcpRelay_(options.iceTcpRelay),
      statsReader_(BitrateMeter{}, std::move(options.clock)) {
  statsTimer_.setInterval(options.statsInterval);
  connect(&statsTimer_, &QTimer::timeout, this, [this] { toolkit::detached(this, &ReceiverPeer::pollStats); });
  subscription_ = connect(session_.get(), &SenderSession::messages, this, &ReceiverPeer::onMessage);
}

ReceiverPeer::~ReceiverPeer() { disconnect(subscription_); }

void ReceiverPeer::onMessage(const TavioMessage& message) {
  std::visit(
      [this, &message](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, OfferMessage>) {
          toolkit::detached(this, &ReceiverPeer::answer, m.sdp);
        } else if constexpr (std::is_same_v<M, IceMessage>) {
          toolkit::detached(this, &ReceiverPeer::addOrQueue, IceCandidate{m.candidate, m.sdpMid, m.sdpMLineIndex});
        } else if constexpr (std::is_same_v<M, StateMessage>) {
          state_ = m;
          Q_EMIT changed();
        } else {
          Q_EMIT messages(message);
        }
      },
      message);
}

// Every offer, renegotiations and ICE restarts included, is answered on a fresh connection.
// Each wait re-checks that this connection is still the current one: a newer offer or close()
// may have replaced it meanwhile, and then this answer is abandoned.
QCoro::Task<> ReceiverPeer::answer(std::string offerSdp) {
  QPointer<ReceiverPeer> self(this);
  try {
    co_await closeConnection();
    if (!self || closed_) co_return;
    const auto pc = engine_.createPeerConnection(RtcConfiguration{});
    connection_ = pc;
    const PeerConnection* raw = pc.get();
    auto current = [self, raw] { return self && self->connection_.get() == raw; };
    pc->setHandlers({
        .onIceCandidate =
            [self, current](const IceCandidate& candidate) {
              // A candidate without text only marks the end of gathering: phones need not hear it.
              if (!current() || !candidate.candidate) return;
              self->session_->send(
                  IceMessage{self->candidateForPhone(*candidate.candidate), candidate.sdpMid, candidate.sdpMLineIndex});
            },
        .onConnectionState =
            [self, current](PeerConnectionState state) {
              if (!current() || self->peerState_ == state) return;
              self->peerState_ = state;
              Q_EMIT self->changed();
            },
        .onTrack =
            [self, current](const std::vector<std::shared_ptr<MediaStream>>& streams) {
              if (!current() || streams.empty()) return;
              self->setRemoteStream(streams.front());
            },
    });
    // Built outside the co_await: g++ 12 mishandles temporaries inside one.
    SessionDescription remote{std::move(offerSdp), "offer"};
    co_await pc->setRemoteDescription(std::move(remote));
    if (!current()) co_return;
    // Candidates that arrive during this loop are appended and added too.
    for (std::size_t i = 0; i < pendingIce_.size(); ++i) {
      const IceCandidate candidate = pendingIce_[i];
      co_await pc->addCandidate(candidate);
      if (!current()) co_return;
    }
    pendingIce_.clear();
    const SessionDescription local = co_await pc->createAnswer();
    if (!current()) co_return;
    // Gathering starts with the local description: the user fragment is known before any candidate.
    if (iceTcpRelay_ && session_->transport() == LinkTransport::usb) relayedUfrag_ = iceUfrag(local.sdp);
    co_await pc->setLocalDescription(local);
    if (!current()) co_return;
    session_->send(AnswerMessage{local.sdp});
    statsTimer_.start();
  } catch (const std::exception& error) {
    // The phone gets no answer and may offer again.
    qCDebug(lcServer).noquote() << "answering an offer failed:" << error.what();
  }
}

QCoro::Task<> ReceiverPeer::addOrQueue(IceCandidate candidate) {
  QPointer<ReceiverPeer> self(this);
  try {
    if (const auto pc = connection_) {
      const auto remote = co_await pc->getRemoteDescription();
      if (!self) co_return;
      if (remote) {
        co_await pc->addCandidate(std::move(candidate));
        co_return;
      }
    }
    pendingIce_.push_back(std::move(candidate));
  } catch (const std::exception& error) {
    qCDebug(lcServer).noquote() << "adding an ICE candidate failed:" << error.what();
  }
}

QCoro::Task<> ReceiverPeer::pollStats() {
  const auto pc = connection_;
  if (!pc) co_return;
  QPointer<ReceiverPeer> self(this);
  try {
    const auto reports = co_await pc->getStats();
    if (!self || connection_ != pc) co_return;
    const LinkStats stats = statsReader_.read(reports, session_->rttMs(), session_->transport());
    if (stats == linkStats_) co_return;
    linkStats_ = stats;
    Q_EMIT changed();
  } catch (const std::exception&) {
    // A failed round keeps the previous record until the next one.
  }
}

// A phone on USB reaches this machine only through the TCP ports adb forwards, so its media has to
// come over ICE-TCP to the relay's fixed port. Its other candidates stay: over a network (USB
// tethering, or Wi-Fi beside the cable) they still work.
std::string ReceiverPeer::candidateForPhone(const std::string& candidate) {
  if (!relayedUfrag_ || !iceTcpRelay_ || iceTcpRelay_->port() == 0) return candidate;
  const std::optional<int> agentPort = loopbackPassiveTcpPort(candidate);
  if (!agentPort) return candidate;
  iceTcpRelay_->route(*relayedUfrag_, *agentPort);
  return withCandidatePort(candidate, iceTcpRelay_->port());
}

QCoro::Task<> ReceiverPeer::closeConnection() {
  statsTimer_.stop();
  if (relayedUfrag_ && iceTcpRelay_) iceTcpRelay_->unroute(*relayedUfrag_);
  relayedUfrag_.reset();
  const auto old = std::exchange(connection_, nullptr);
  setRemoteStream(nullptr);
  if (!old) co_return;
  try {
    co_await old->close();
  } catch (const std::exception& error) {
    // The connection is dropped either way; a failure here must not block the next answer.
    qCDebug(lcServer).noquote() << "closing a peer connection failed:" << error.what();
  }
}

void ReceiverPeer::setRemoteStream(std::shared_ptr<MediaStream> stream) {
  if (remoteStream_ == stream) return;
  remoteStream_ = std::move(stream);
  Q_EMIT changed();
}

void ReceiverPeer::sendControl(const nlohmann::ordered_json& patch) {
  session_->send(ControlMessage{patch});
  // Battery, thermal, capabilities, charging and streaming carry over from the last state;
  // without one they keep StateMessage's defaults (charging false, streaming true).
  StateMessage next = state_.value_or(StateMessage{});
  next.settings = next.settings.merge(patch);
  state_ = std::move(next);
  Q_EMIT changed();
}

void ReceiverPeer::sendAction(const std::string& name, const nlohmann::ordered_json& args) {
  session_->send(ActionMessage{name, args});
}

// Once unsubscribed, nothing reaches messages again: that is the end of that feed.
QCoro::Task<> ReceiverPeer::close() {
  closed_ = true;
  disconnect(subscription_);
  const auto session = session_;
  co_await closeConnection();
  co_await session->close();
}

}  // namespace lumacast
