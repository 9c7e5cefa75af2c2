#include "phone_slot.h"

#include "toolkit/detached.h"

namespace tavio::app {

PhoneSlot::PhoneSlot(std::unique_ptr<lumacast::ReceiverPeer> peer, std::unique_ptr<lumacast::VideoRenderer> renderer,
                     TavioNative& native)
    : peer_(std::move(peer)), renderer_(std::move(renderer)), native_(native) {
  peerSubscription_ = connect(peer_.get(), &lumacast::ReceiverPeer::changed, this, &PhoneSlot::onPeerChanged);
}

PhoneSlot::~PhoneSlot() {
  QObject::disconnect(peerSubscription_);
  // Covers a slot destroyed without close; after close, disposed_ prevents a second dispose.
  if (renderer_ && !disposed_) {
    renderer_->setSource(nullptr);
    renderer_->dispose();
  }
}

QString PhoneSlot::name() const { return QString::fromStdString(session().hello().name); }

lumacast::CameraSettings PhoneSlot::settings() const {
  const auto& current = peer_->state();
  return current ? current->settings : lumacast::CameraSettings{};
}

const lumacast::DeviceCaps& PhoneSlot::caps() {
  // Starts from the hello's capabilities; onPeerChanged replaces them once a state brings its own.
  if (!capsCache_) capsCache_ = session().hello().caps;
  return *capsCache_;
}

void PhoneSlot::onPeerChanged() {
  // A state without capabilities keeps the last known ones.
  const auto& current = peer_->state();
  if (current && current->caps) capsCache_ = *current->caps;
  if (peer_->remoteStream() != shownStream_) {
    toolkit::detached(shared_from_this(), &PhoneSlot::handleStream);
    return;
  }
  // The statistics change every second while a phone streams; only what shows them follows them.
  if (peer_->linkStats() != seenStats_) {
    seenStats_ = peer_->linkStats();
    Q_EMIT statsChanged();
  }
  if (current == seenState_ && peer_->peerState() == seenPeerState_) return;
  seenState_ = current;
  seenPeerState_ = peer_->peerState();
  Q_EMIT changed();
}

QCoro::Task<> PhoneSlot::init() {
  textureId_ = renderer_->initialize();
  rendererReady_ = true;
  co_await handleStream();
}

QCoro::Task<> PhoneSlot::handleStream() {
  if (!rendererReady_ || disposed_) co_return;
  auto stream = peer_->remoteStream();
  // Stored before the wait below, so a peer change arriving meanwhile is compared with the new
  // stream and does not start this again.
  shownStream_ = stream;
  renderer_->setSource(stream);
  if (stream) {
    applyMute();
    try {
      co_await ensureFrameTap();
    } catch (const std::exception&) {
      // The controller's poll retries while the pipeline gets no frames.
    }
  }
  Q_EMIT changed();
}

void PhoneSlot::applyMute() const {
  const auto& stream = peer_->remoteStream();
  if (!stream) return;
  for (const auto& track : stream->audioTracks()) track->setEnabled(!audioMuted_);
}

void PhoneSlot::setAudioMuted(bool muted) {
  audioMuted_ = muted;
  applyMute();
  Q_EMIT changed();
}

void PhoneSlot::control(const nlohmann::ordered_json& patch) { peer_->sendControl(patch); }

void PhoneSlot::action(const std::string& name, const nlohmann::ordered_json& args) { peer_->sendAction(name, args); }

QCoro::Task<bool> PhoneSlot::ensureFrameTap() {
  // While another attach is under way, this answers with the state so far instead of attaching
  // twice.
  if (!rendererReady_ || tapBusy_ || closed_) co_return bool(tapped_);
  const auto id = textureId_;
  if (!id || !peer_->remoteStream()) co_return false;
  if (tapped_ && attachedTextureId_ == id) co_return true;
  tapBusy_ = true;
  bool ok = false;
  try {
    if (tapped_ && attachedTextureId_) {
      const std::int64_t old = *attachedTextureId_;
      co_await native_.detachSource(old);
      tapped_ = false;
      attachedTextureId_.reset();
    }
    const std::int64_t next = *id;
    ok = co_await native_.attachSource(next);
    if (ok && !closed_) co_await native_.setActiveSource(next);
    if (ok && closed_) {
      // The phone left while its tap was being attached: what was attached goes again, so the
      // pipeline never keeps a source of a phone that is gone.
      ok = false;
      co_await native_.detachSource(next);
    }
    tapped_ = ok;
    attachedTextureId_ = ok ? std::optional<std::int64_t>(next) : std::nullopt;
    if (ok) {
      Q_EMIT tapAttached();
      Q_EMIT changed();
    }
  } catch (...) {
    // Cleared on failure too, or every later call would return early and the tap could not be
    // retried.
    tapBusy_ = false;
    throw;
  }
  tapBusy_ = false;
  co_return bool(ok);
}

QCoro::Task<> PhoneSlot::close() {
  // Set before the first wait: an attach still under way has tapped_ false, so nothing is detached
  // here, and ensureFrameTap sees this flag and detaches its own source.
  closed_ = true;
  QObject::disconnect(peerSubscription_);
  if (tapped_) {
    const auto id = attachedTextureId_ ? attachedTextureId_ : textureId_;
    if (id) {
      const std::int64_t textureId = *id;
      try {
        co_await native_.detachSource(textureId);
      } catch (const std::exception&) {
        // The pipeline drops a source whose frames stop; closing goes on.
      }
    }
  }
  tapped_ = false;
  attachedTextureId_.reset();
  if (!disposed_) {
    disposed_ = true;
    renderer_->setSource(nullptr);
    renderer_->dispose();
  }
  shownStream_.reset();
  co_await peer_->close();
}

}  // namespace tavio::app
