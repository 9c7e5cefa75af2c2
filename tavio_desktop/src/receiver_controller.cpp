#include "receiver_controller.h"

#include <QPointer>

#include <algorithm>

#include "log.h"
#include "receiver_identity.h"
#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/pairing.h"
#include "lumacast_webrtc/ice_tcp.h"
#include "toolkit/detached.h"
#include "virtual_microphone.h"

namespace tavio::app {

namespace {

// Compares every character pair when the lengths match, so the time taken does not tell how
// many leading digits of a guess were right.
bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QString refusalKey(lumacast::RejectReason reason) {
  switch (reason) {
    case lumacast::RejectReason::badPin:
      return QStringLiteral("badPin");
    case lumacast::RejectReason::versionMismatch:
      return QStringLiteral("versionMismatch");
    default:
      return QStringLiteral("busy");
  }
}

// Stand-ins when no media is given: offers fail to be answered and no frames are shown.
class NoEngine : public lumacast::WebRtcEngine {
 public:
  std::shared_ptr<lumacast::PeerConnection> createPeerConnection(const lumacast::RtcConfiguration&) override {
    throw lumacast::EngineError("no WebRTC engine");
  }
};

class NoRenderer : public lumacast::VideoRenderer {
 public:
  std::int64_t initialize() override { return -1; }
  void setSource(std::shared_ptr<lumacast::MediaStream>) override {}
  void dispose() override {}
};

}  // namespace

ReceiverController::ReceiverController(Store& store, lumacast::SignalingOptions server, AdbBridge::Options adb,
                                       ReceiverMedia media)
    : store_(store),
      media_(std::move(media)),
      serverOptions_(server),
      adbOptions_(std::move(adb)),
      requestedOutput_(store.output()) {
  if (!media_.engine) {
    ownEngine_ = std::make_unique<NoEngine>();
    media_.engine = ownEngine_.get();
  }
  if (!media_.native) {
    ownMessenger_ = std::make_unique<toolkit::QtMessenger>();
    ownNative_ = std::make_unique<TavioNative>(*ownMessenger_);
    media_.native = ownNative_.get();
  }
  if (!media_.renderer) media_.renderer = [] { return std::make_unique<NoRenderer>(); };
  pollTimer_.setInterval(1000);
  connect(&pollTimer_, &QTimer::timeout, this, [this] { toolkit::detached(this, &ReceiverController::poll); });
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(600);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { store_.setOutput(requestedOutput_); });
}

ReceiverController::~ReceiverController() {
  savePendingOutput();
  if (server_) server_->disconnect(this);
  for (const auto& slot : slots_) {
    slot->disconnect(this);
    slot->session().disconnect(this);
  }
}

lumacast::SignalingServer::Admission ReceiverController::pinCheck(const lumacast::HelloMessage& hello) const {
  using Admission = lumacast::SignalingServer::Admission;
  if (!store_.requirePin()) return Admission::trusted;
  // A phone without a device id is never recognised: it gives the PIN every time.
  if (!hello.deviceId.empty()) {
    const auto trusted = store_.trusted();
    if (std::find(trusted.begin(), trusted.end(), hello.deviceId) != trusted.end()) return Admission::trusted;
  }
  return sameSecret(hello.pin, store_.pin()) ? Admission::pinMatches : Admission::refused;
}

nlohmann::ordered_json ReceiverController::limitsFor(const lumacast::HelloMessage&) {
  nlohmann::ordered_json limits;
  limits["maxResolution"] = lumacast::name(lumacast::VideoResolution::p2160);
  limits["maxSampleRate"] = lumacast::hz(lumacast::AudioSampleRate::high);
  limits["advancedCamera"] = true;
  return limits;
}

QString ReceiverController::receiverName() const { return QString::fromStdString(store_.receiverName()); }

QString ReceiverController::pin() const { return QString::fromStdString(store_.pin()); }

QString ReceiverController::pairingUri() const {
  lumacast::PairingInfo info;
  info.host = addresses_.empty() ? "127.0.0.1" : addresses_.front().address;
  info.port = port_;
  info.pin = store_.pin();
  info.name = store_.receiverName();
  info.id = store_.receiverId();
  for (std::size_t i = 1; i < addresses_.size(); ++i) info.alt.push_back(addresses_[i].address);
  return QString::fromStdString(info.toString());
}

namespace {

QString browserLink(const QString& origin, const std::string& pin) {
  return origin + QStringLiteral("/#pin=") + QString::fromStdString(pin);
}

}  // namespace

QString ReceiverController::browserUri() const {
  const std::string host = addresses_.empty() ? "127.0.0.1" : addresses_.front().address;
  return browserLink(QStringLiteral("https://%1:%2").arg(QString::fromStdString(host)).arg(port_), store_.pin());
}

QString ReceiverController::usbBrowserUri() const {
  return browserLink(QStringLiteral("http://localhost:%1").arg(port_), store_.pin());
}

QCoro::Task<> ReceiverController::start() {
  QPointer<ReceiverController> self(this);
  addresses_ = co_await lumacast::localIPv4Addresses();
  if (!self) co_return;
  co_await startServer();
  if (!self) co_return;
  previewTextureId_ = co_await media_.native->createPreviewTexture();
  if (!self) co_return;
  co_await applyPreviewMode();
  if (!self) co_return;
  co_await applyOutput();
  if (!self) co_return;
  co_await sendPlaceholder();
  if (!self) co_return;
  co_await loadStoredImages();
  if (!self) co_return;
  co_await startVirtualCamera();
  if (!self) co_return;
  co_await refreshAudioOutputs();
  if (!self) co_return;
  if (const auto stored = store_.audioOutputId()) {
    const auto listed = [&] {
      return std::any_of(audioOutputs_.begin(), audioOutputs_.end(),
                         [&](const auto& device) { return device.deviceId == *stored; });
    };
    // The Tavio Microphone ends with the sound server (at the end of a login session); the user
    // chose it as the phone's way into other applications, so it is made again.
    if (*stored == kVirtualMicrophoneSink && !listed()) co_await createVirtualMicrophone();
    if (!self) co_return;
    if (listed()) co_await selectAudioOutput(stored);
    if (!self) co_return;
  }
  adb_ = std::make_unique<AdbBridge>(port_, adbOptions_);
  connect(adb_.get(), &AdbBridge::changed, this, &ReceiverController::changed);
  toolkit::detached(adb_.get(), &AdbBridge::start);
  pollTimer_.start();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::startServer() {
  identity_ = receiverIdentity(receiverName(), addresses_);
  lumacast::SignalingOptions options = serverOptions_;
  options.tls = identity_.identity;
  auto server = std::make_unique<lumacast::SignalingServer>(
      [this](const lumacast::HelloMessage& hello) { return pinCheck(hello); }, &ReceiverController::limitsFor,
      store_.receiverId(), store_.receiverName(), options);
  port_ = co_await server->start();
  server_ = std::move(server);
  connect(server_.get(), &lumacast::SignalingServer::onSession, this,
          [this](std::shared_ptr<lumacast::SenderSession> session) {
            toolkit::detached(this, &ReceiverController::onSession, std::move(session));
          });
  connect(server_.get(), &lumacast::SignalingServer::onReject, this, &ReceiverController::onReject);
  logLine(QStringLiteral("signalling server listening on port %1").arg(port_));
  logLine(QStringLiteral("receiver certificate SHA-256 ") + certificateFingerprint());
  // Without it phones on USB still connect, but only send media where they also have a network.
  if (!iceTcpRelay_.listen(lumacast::iceTcpPort(port_))) {
    logLine(QStringLiteral("media over USB unavailable: port %1 is taken").arg(lumacast::iceTcpPort(port_)));
  }
  co_await advertise();
}

QCoro::Task<> ReceiverController::advertise() {
  // Without discovery the receiver is still reachable by address, pairing link and USB.
  try {
    co_await advertiser_.start(store_.receiverId(), store_.receiverName(), store_.requirePin(), port_);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("mDNS advertise failed: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> ReceiverController::stopServer() {
  iceTcpRelay_.close();
  if (!server_) co_return;
  // The server object may still be inside one of its own callbacks: delete it from the loop.
  lumacast::SignalingServer* server = server_.release();
  server->disconnect(this);
  co_await server->stop();
  server->deleteLater();
}

QCoro::Task<> ReceiverController::restartServer() {
  if (server_) server_->disconnect(this);
  co_await closeAllSlots();
  co_await advertiser_.stop();
  co_await stopServer();
  co_await startServer();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::closeAllSlots() {
  const auto current = slots_;
  slots_.clear();
  active_.reset();
  // Phones leave because the receiver stops (or restarts): they are told so.
  for (const auto& slot : current) {
    slot->disconnect(this);
    slot->session().disconnect(this);
    co_await slot->session().close("shutdown");
    co_await slot->close();
  }
}

QCoro::Task<> ReceiverController::onSession(std::shared_ptr<lumacast::SenderSession> session) {
  QPointer<ReceiverController> self(this);
  const lumacast::HelloMessage hello = session->hello();
  // The new session's peer listens before anything is awaited: its offer and candidates may
  // arrive while an old slot of the same phone is still closing.
  lumacast::ReceiverPeer::Options peerOptions;
  peerOptions.iceTcpRelay = &iceTcpRelay_;
  auto peer = std::make_unique<lumacast::ReceiverPeer>(session, *media_.engine, peerOptions);
  auto slot = std::make_shared<PhoneSlot>(std::move(peer), media_.renderer(), *media_.native);
  if (!hello.deviceId.empty()) {
    store_.trust(hello.deviceId);
    store_.rememberName(hello.deviceId, hello.name);
  }

  std::vector<std::shared_ptr<PhoneSlot>> stale;
  bool activeWasStale = false;
  for (const auto& old : slots_) {
    if (lumacast::sameDeviceId(old->session().hello(), hello)) stale.push_back(old);
  }
  for (const auto& old : stale) {
    slots_.erase(std::find(slots_.begin(), slots_.end(), old));
    if (active_ == old) {
      // The phone's new slot takes over once it is set up.
      activeWasStale = true;
      active_.reset();
      activeTextureId_.reset();
    }
    old->disconnect(this);
    old->session().disconnect(this);
  }
  for (const auto& old : stale) {
    co_await old->close();
    if (!self) co_return;
  }

  connect(slot.get(), &PhoneSlot::changed, this, &ReceiverController::onSlotChanged);
  connect(slot.get(), &PhoneSlot::tapAttached, this, [this, raw = slot.get()] { onTapAttached(raw); });
  slots_.push_back(slot);
  std::stable_sort(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) { return a->slot() < b->slot(); });
  co_await slot->init();
  if (!self) co_return;
  // Closed while it was being set up (a rename or a shutdown closes every slot): whoever closed
  // it has cleaned up, and a slot that is gone must never become the active one.
  if (!listed(slot)) co_return;

  if (!active_ || activeWasStale) co_await setActive(slot);
  if (!self || !listed(slot)) co_return;

  std::weak_ptr<PhoneSlot> weak = slot;
  if (session->isOpen()) {
    connect(session.get(), &lumacast::SenderSession::done, this, [this, weak] {
      if (auto ended = weak.lock()) toolkit::detached(this, &ReceiverController::onSessionEnd, ended);
    });
  } else {
    toolkit::detached(this, &ReceiverController::onSessionEnd, slot);
  }
  post({QStringLiteral("connectedTo"), {{QStringLiteral("name"), slot->name()}}, false, std::nullopt});
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::onSessionEnd(std::shared_ptr<PhoneSlot> slot) {
  QPointer<ReceiverController> self(this);
  auto it = std::find(slots_.begin(), slots_.end(), slot);
  if (it == slots_.end()) co_return;
  slots_.erase(it);
  slot->disconnect(this);
  slot->session().disconnect(this);
  // A removed slot is never reported as active, not even while it closes. The pipeline drops the
  // detached source itself; nothing is shown as active until the next phone's tap is attached.
  const bool wasActive = active_ == slot;
  if (wasActive) {
    active_.reset();
    activeTextureId_.reset();
    Q_EMIT changed();
  }
  co_await slot->close();
  if (!self) co_return;
  if (wasActive && !active_ && !slots_.empty()) co_await setActive(slots_.front());
  if (!self) co_return;
  const std::int64_t pip = requestedOutput_.pipSource;
  const bool pipStays = std::any_of(slots_.begin(), slots_.end(), [pip](const auto& s) {
    return s->rendererReady() && s->textureId() == pip;
  });
  if (pip >= 0 && !pipStays) {
    OutputSettings::Changes changes;
    changes.pipSource = -1;
    co_await updateOutput(requestedOutput_.copyWith(changes));
    if (!self) co_return;
  }
  post({QStringLiteral("disconnected"), {}, false, slot->name()});
  Q_EMIT changed();
}

void ReceiverController::onReject(const lumacast::HelloMessage& hello, lumacast::RejectReason reason) {
  post({refusalKey(reason), {}, true, QString::fromStdString(hello.name)});
}

QCoro::Task<> ReceiverController::setActive(std::shared_ptr<PhoneSlot> slot) {
  QPointer<ReceiverController> self(this);
  // A phone that has just left (a click on its button as it went) is not made active.
  if (slot && !listed(slot)) co_return;
  active_ = slot;
  Q_EMIT changed();
  if (!slot) co_return;
  try {
    const bool tapped = co_await slot->ensureFrameTap();
    if (!self) co_return;
    const auto id = slot->attachedTextureId();
    // Another phone may have been made active while the tap was under way.
    if (tapped && id && active_ == slot) co_await showSource(*id);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("making a phone active failed: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::disconnect(std::shared_ptr<PhoneSlot> slot) {
  co_await slot->session().close("kicked");
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::rename(const QString& name) {
  store_.setReceiverName(name.toStdString());
  co_await restartServer();
}

QCoro::Task<> ReceiverController::rotatePin() {
  store_.rotatePin();
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> ReceiverController::setRequirePin(bool value) {
  store_.setRequirePin(value);
  if (server_) co_await advertise();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::forgetDevice(const QString& deviceId) {
  store_.forget(deviceId.toStdString());
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> ReceiverController::refreshAddresses() {
  QPointer<ReceiverController> self(this);
  auto found = co_await lumacast::localIPv4Addresses();
  if (!self) co_return;
  addresses_ = std::move(found);
  // A new address needs a certificate that names it; otherwise the stored one stays.
  if (server_) {
    identity_ = receiverIdentity(receiverName(), addresses_);
    server_->setTlsIdentity(identity_.identity);
  }
  Q_EMIT changed();
}

QCoro::Task<> ReceiverController::shutdown() {
  pollTimer_.stop();
  savePendingOutput();
  if (adb_) adb_->stop();
  try {
    if (recording_) co_await media_.native->stopRecording();
    co_await media_.native->stopVirtualCamera();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("stopping the output failed: ") + QString::fromUtf8(e.what()));
  }
  if (server_) server_->disconnect(this);
  co_await closeAllSlots();
  co_await advertiser_.stop();
  co_await stopServer();
  Q_EMIT changed();
}

void ReceiverController::post(Notice notice) { Q_EMIT notices(notice); }

bool ReceiverController::listed(const std::shared_ptr<PhoneSlot>& slot) const {
  return std::find(slots_.begin(), slots_.end(), slot) != slots_.end();
}

std::optional<std::int64_t> ReceiverController::activeAttachedTexture() const {
  if (!active_ || !active_->rendererReady() || !active_->tapped() || !active_->textureId()) return std::nullopt;
  if (active_->attachedTextureId() != active_->textureId()) return std::nullopt;
  return active_->textureId();
}

void ReceiverController::onSlotChanged() {
  const std::optional<std::int64_t> id = activeAttachedTexture();
  if (id && activeTextureId_ != id) toolkit::detached(this, &ReceiverController::switchActiveSource, *id);
  Q_EMIT changed();
}

void ReceiverController::onTapAttached(const PhoneSlot* slot) {
  // A phone's fresh tap makes itself the pipeline's source; when it is not the active phone, the
  // active one is put back, or the output would show a phone the user did not choose.
  const std::optional<std::int64_t> id = activeAttachedTexture();
  if (slot != active_.get() && id) toolkit::detached(this, &ReceiverController::switchActiveSource, *id);
}

QCoro::Task<> ReceiverController::showSource(std::int64_t textureId) {
  activeTextureId_ = textureId;
  TavioNative& native = *media_.native;
  co_await native.setActiveSource(textureId);
  co_await native.setPreviewEnabled(true);
}

QCoro::Task<> ReceiverController::switchActiveSource(std::int64_t textureId) {
  activeTextureId_ = textureId;
  try {
    co_await media_.native->setActiveSource(textureId);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("switching the pipeline's source failed: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> ReceiverController::poll() {
  // A slow native side must not pile up polls.
  if (polling_) co_return;
  polling_ = true;
  QPointer<ReceiverController> self(this);
  try {
    const int toggles = recordingToggles_;
    PipelineStats stats = co_await media_.native->stats();
    if (!self) co_return;
    stats_ = std::move(stats);
    // Statistics asked for before a recording started or stopped do not know of it yet.
    if (toggles == recordingToggles_) recording_ = stats_.recording();
    co_await followVirtualCamera();
    if (!self) co_return;
    const auto rate = stats_.map().find("inFps");
    const bool noFrames = rate != nullptr && rate->isNumber() && stats_.inFps() <= 0;
    if (noFrames) {
      for (const auto& slot : std::vector(slots_)) {
        if (!slot->peer().remoteStream()) continue;
        const bool tapped = co_await slot->ensureFrameTap();
        if (!self) co_return;
        if (tapped && slot == active_ && slot->textureId()) co_await showSource(*slot->textureId());
        if (!self) co_return;
      }
    }
  } catch (const std::exception& e) {
    logLine(QStringLiteral("poll failed: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  polling_ = false;
  Q_EMIT changed();
}

}  // namespace tavio::app
