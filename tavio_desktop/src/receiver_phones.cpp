#include "receiver_phones.h"

#include <QPointer>

#include <algorithm>

#include "log.h"
#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/pairing.h"
#include "lumacast_webrtc/ice_tcp.h"
#include "receiver_identity.h"
#include "toolkit/detached.h"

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

}  // namespace

ReceiverPhones::ReceiverPhones(Store& store, ReceiverMedia media, lumacast::SignalingOptions server,
                               AdbBridge::Options adb)
    : store_(store), media_(std::move(media)), serverOptions_(server), adbOptions_(std::move(adb)) {}

ReceiverPhones::~ReceiverPhones() {
  if (server_) server_->disconnect(this);
  for (const auto& slot : slots_) {
    slot->disconnect(this);
    slot->session().disconnect(this);
  }
}

lumacast::SignalingServer::Admission ReceiverPhones::pinCheck(const lumacast::HelloMessage& hello) const {
  using Admission = lumacast::SignalingServer::Admission;
  if (!store_.requirePin()) return Admission::trusted;
  // A phone without a device id is never recognised: it gives the PIN every time.
  if (!hello.deviceId.empty()) {
    const auto trusted = store_.trusted();
    if (std::find(trusted.begin(), trusted.end(), hello.deviceId) != trusted.end()) return Admission::trusted;
  }
  return sameSecret(hello.pin, store_.pin()) ? Admission::pinMatches : Admission::refused;
}

nlohmann::ordered_json ReceiverPhones::limitsFor(const lumacast::HelloMessage&) {
  nlohmann::ordered_json limits;
  limits["maxResolution"] = lumacast::name(lumacast::VideoResolution::p2160);
  limits["maxSampleRate"] = lumacast::hz(lumacast::AudioSampleRate::high);
  limits["advancedCamera"] = true;
  return limits;
}

QString ReceiverPhones::receiverName() const { return QString::fromStdString(store_.receiverName()); }

QString ReceiverPhones::pin() const { return QString::fromStdString(store_.pin()); }

QString ReceiverPhones::pairingUri() const {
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

QString ReceiverPhones::browserUri() const {
  const std::string host = addresses_.empty() ? "127.0.0.1" : addresses_.front().address;
  return browserLink(QStringLiteral("https://%1:%2").arg(QString::fromStdString(host)).arg(port_), store_.pin());
}

QString ReceiverPhones::usbBrowserUri() const {
  return browserLink(QStringLiteral("http://localhost:%1").arg(port_), store_.pin());
}

QCoro::Task<> ReceiverPhones::start() {
  QPointer<ReceiverPhones> self(this);
  addresses_ = co_await lumacast::localIPv4Addresses();
  if (!self) co_return;
  co_await startServer();
  if (!self) co_return;
  adb_ = std::make_unique<AdbBridge>(port_, adbOptions_);
  connect(adb_.get(), &AdbBridge::changed, this, &ReceiverPhones::changed);
  toolkit::detached(adb_.get(), &AdbBridge::start);
  Q_EMIT changed();
}

QCoro::Task<> ReceiverPhones::startServer() {
  identity_ = receiverIdentity(receiverName(), addresses_);
  lumacast::SignalingOptions options = serverOptions_;
  options.tls = identity_.identity;
  auto server = std::make_unique<lumacast::SignalingServer>(
      [this](const lumacast::HelloMessage& hello) { return pinCheck(hello); }, &ReceiverPhones::limitsFor,
      store_.receiverId(), store_.receiverName(), options);
  port_ = co_await server->start();
  server_ = std::move(server);
  connect(server_.get(), &lumacast::SignalingServer::onSession, this,
          [this](std::shared_ptr<lumacast::SenderSession> session) {
            toolkit::detached(this, &ReceiverPhones::onSession, std::move(session));
          });
  connect(server_.get(), &lumacast::SignalingServer::onReject, this, &ReceiverPhones::onReject);
  logLine(QStringLiteral("signalling server listening on port %1").arg(port_));
  logLine(QStringLiteral("receiver certificate SHA-256 ") + certificateFingerprint());
  // Without it phones on USB still connect, but only send media where they also have a network.
  if (!iceTcpRelay_.listen(lumacast::iceTcpPort(port_))) {
    logLine(QStringLiteral("media over USB unavailable: port %1 is taken").arg(lumacast::iceTcpPort(port_)));
  }
  co_await advertise();
}

QCoro::Task<> ReceiverPhones::advertise() {
  // Without discovery the receiver is still reachable by address, pairing link and USB.
  try {
    co_await advertiser_.start(store_.receiverId(), store_.receiverName(), store_.requirePin(), port_);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("mDNS advertise failed: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> ReceiverPhones::stopServer() {
  iceTcpRelay_.close();
  if (!server_) co_return;
  // The server object may still be inside one of its own callbacks: delete it from the loop.
  lumacast::SignalingServer* server = server_.release();
  server->disconnect(this);
  co_await server->stop();
  server->deleteLater();
}

QCoro::Task<> ReceiverPhones::restartServer() {
  if (server_) server_->disconnect(this);
  co_await closeAllSlots();
  co_await advertiser_.stop();
  co_await stopServer();
  co_await startServer();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverPhones::closeAllSlots() {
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

QCoro::Task<> ReceiverPhones::onSession(std::shared_ptr<lumacast::SenderSession> session) {
  QPointer<ReceiverPhones> self(this);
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

  connect(slot.get(), &PhoneSlot::changed, this, [this] {
    followActiveSource();
    Q_EMIT changed();
  });
  connect(slot.get(), &PhoneSlot::statsChanged, this, [this] {
    followActiveSource();
    Q_EMIT linkStatsChanged();
  });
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
      if (auto ended = weak.lock()) toolkit::detached(this, &ReceiverPhones::onSessionEnd, ended);
    });
  } else {
    toolkit::detached(this, &ReceiverPhones::onSessionEnd, slot);
  }
  post({QStringLiteral("connectedTo"), {{QStringLiteral("name"), slot->name()}}, false, std::nullopt});
  Q_EMIT changed();
}

QCoro::Task<> ReceiverPhones::onSessionEnd(std::shared_ptr<PhoneSlot> slot) {
  QPointer<ReceiverPhones> self(this);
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
  Q_EMIT phoneLeft();
  post({QStringLiteral("disconnected"), {}, false, slot->name()});
  Q_EMIT changed();
}

void ReceiverPhones::onReject(const lumacast::HelloMessage& hello, lumacast::RejectReason reason) {
  post({refusalKey(reason), {}, true, QString::fromStdString(hello.name)});
}

QCoro::Task<> ReceiverPhones::setActive(std::shared_ptr<PhoneSlot> slot) {
  QPointer<ReceiverPhones> self(this);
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

QCoro::Task<> ReceiverPhones::disconnect(std::shared_ptr<PhoneSlot> slot) {
  co_await slot->session().close("kicked");
  Q_EMIT changed();
}

QCoro::Task<> ReceiverPhones::rename(const QString& name) {
  store_.setReceiverName(name.toStdString());
  co_await restartServer();
}

QCoro::Task<> ReceiverPhones::rotatePin() {
  store_.rotatePin();
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> ReceiverPhones::setRequirePin(bool value) {
  store_.setRequirePin(value);
  if (server_) co_await advertise();
  Q_EMIT changed();
}

QCoro::Task<> ReceiverPhones::forgetDevice(const QString& deviceId) {
  store_.forget(deviceId.toStdString());
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> ReceiverPhones::refreshAddresses() {
  QPointer<ReceiverPhones> self(this);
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

QCoro::Task<> ReceiverPhones::shutdown() {
  if (adb_) adb_->stop();
  if (server_) server_->disconnect(this);
  co_await closeAllSlots();
  co_await advertiser_.stop();
  co_await stopServer();
  Q_EMIT changed();
}

void ReceiverPhones::post(Notice notice) { Q_EMIT notices(notice); }

bool ReceiverPhones::listed(const std::shared_ptr<PhoneSlot>& slot) const {
  return std::find(slots_.begin(), slots_.end(), slot) != slots_.end();
}

std::optional<std::int64_t> ReceiverPhones::activeAttachedTexture() const {
  if (!active_ || !active_->rendererReady() || !active_->tapped() || !active_->textureId()) return std::nullopt;
  if (active_->attachedTextureId() != active_->textureId()) return std::nullopt;
  return active_->textureId();
}

void ReceiverPhones::followActiveSource() {
  const std::optional<std::int64_t> id = activeAttachedTexture();
  if (id && activeTextureId_ != id) toolkit::detached(this, &ReceiverPhones::switchActiveSource, *id);
}

void ReceiverPhones::onTapAttached(const PhoneSlot* slot) {
  // A phone's fresh tap makes itself the pipeline's source; when it is not the active phone, the
  // active one is put back, or the output would show a phone the user did not choose.
  const std::optional<std::int64_t> id = activeAttachedTexture();
  if (slot != active_.get() && id) toolkit::detached(this, &ReceiverPhones::switchActiveSource, *id);
}

QCoro::Task<> ReceiverPhones::showSource(std::int64_t textureId) {
  activeTextureId_ = textureId;
  TavioNative& native = *media_.native;
  co_await native.setActiveSource(textureId);
  co_await native.setPreviewEnabled(true);
}

QCoro::Task<> ReceiverPhones::switchActiveSource(std::int64_t textureId) {
  activeTextureId_ = textureId;
  try {
    co_await media_.native->setActiveSource(textureId);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("switching the pipeline's source failed: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> ReceiverPhones::restoreFrameTaps() {
  QPointer<ReceiverPhones> self(this);
  for (const auto& slot : std::vector(slots_)) {
    if (!slot->peer().remoteStream()) continue;
    const bool tapped = co_await slot->ensureFrameTap();
    if (!self) co_return;
    if (tapped && slot == active_ && slot->textureId()) co_await showSource(*slot->textureId());
    if (!self) co_return;
  }
}

}  // namespace tavio::app
