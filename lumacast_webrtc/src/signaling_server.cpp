/*
 * Serves plain HTTP, TLS and WebSocket clients on one TCP port and turns an admitted hello into a
 * long-lived session. A connection goes from its first bytes, through an optional TLS handshake,
 * to one request head, which is either answered and closed or handed to the WebSocket layer. An
 * upgraded socket waits in pending_ for its hello, is then refused or given a numbered slot in
 * sessions_, and from there belongs to its session. Each stage drops its own handlers before the
 * next takes over, so one socket does not feed two stages.
 */
#include "lumacast_webrtc/signaling_server.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <vector>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "camera_page.h"
#include "first_bytes.h"
#include "lumacast_protocol/pairing.h"
#include "lumacast_webrtc/net.h"
#include "lumacast_webrtc/origin_check.h"
#include "toolkit/detached.h"

namespace lumacast {

namespace {

// The limit excludes the blank line that ends the head, which is why onHttpData peeks four bytes
// more.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
constexpr qsizetype kHelloHeaderBytes = 9;

// Every accepted connection is a QSslSocket, unencrypted until its first bytes show a ClientHello.
// While unencrypted it peeks at the raw stream, so the ClientHello is still there for TLS.
class SniffingListener : public QTcpServer {
 public:
  using QTcpServer::QTcpServer;

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // Queues the socket for nextPendingConnection. onTcpConnection casts what it gets there to
    // QSslSocket, which holds because this is the only type queued.
    addPendingConnection(socket);
  }
};

// Gives null when there is no identity or its PEM cannot be read. onFirstBytes then aborts TLS
// connections, while plain ones go on working. The key must be an EC key.
std::unique_ptr<QSslConfiguration> serverTls(const std::optional<TlsIdentity>& identity) {
  if (!identity) return nullptr;
  const QSslCertificate certificate(QByteArray::fromStdString(identity->certificatePem), QSsl::Pem);
  const QSslKey key(QByteArray::fromStdString(identity->keyPem), QSsl::Ec, QSsl::Pem);
  if (certificate.isNull() || key.isNull()) return nullptr;
  auto configuration = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
  configuration->setLocalCertificate(certificate);
  configuration->setPrivateKey(key);
  configuration->setProtocol(QSsl::TlsV1_2OrLater);
  // Clients are not asked for a certificate of their own; phones are admitted by their hello
  // instead.
  configuration->setPeerVerifyMode(QSslSocket::VerifyNone);
  return configuration;
}

// Twelve characters drawn one by one from 36 digits and letters; the initial zeros only set the
// length.
std::string sessionId() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id(12, '0');
  for (char& c : id) c = digits[secureRandomBelow(36)];
  return id;
}

QString toQString(const std::string& text) { return QString::fromStdString(text); }

// Sends a WebSocket ping a period after the upgrade and a period after each pong; a ping left
// unanswered for a period closes the connection as "going away".
void keepProtocolPings(QWebSocket* socket, milliseconds period) {
  // The timer is a child of the socket and the receiver of its pong and disconnected signals.
  // Pinging therefore survives the disconnect calls in onPendingText and admit, which name other
  // receivers.
  auto* timer = new QTimer(socket);
  timer->setSingleShot(true);
  auto awaitingPong = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, awaitingPong] {
    if (*awaitingPong) {
      socket->close(QWebSocketProtocol::CloseCodeGoingAway);
      return;
    }
    *awaitingPong = true;
    socket->ping();
    // The same timer now measures the wait for the pong. With a period of 10 s, a ping goes out at
    // 10 s; a pong at 11 s moves the next ping to 21 s, and no pong closes the socket at 20 s.
    timer->start();
  });
  QObject::connect(socket, &QWebSocket::pong, timer, [timer, awaitingPong] {
    *awaitingPong = false;
    timer->start();
  });
  QObject::connect(socket, &QWebSocket::disconnected, timer, &QTimer::stop);
  timer->setInterval(period);
  timer->start();
}

struct RequestHead {
  QByteArray method;
  QByteArray path;
  bool websocketUpgrade = false;
  std::vector<QByteArray> origins;  // every Origin header (browsers send one)
};

// Takes the head without its closing blank line. Splitting at line feeds leaves a carriage return
// on each line, which trimmed() removes. A request line that is not exactly three parts gives
// nothing.
std::optional<RequestHead> parseHead(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return std::nullopt;
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  if (requestLine.size() != 3) return std::nullopt;
  RequestHead out;
  out.method = requestLine[0];
  out.path = requestLine[1];
  // Routing compares whole paths, so the query goes: "/info?x=1" becomes "/info".
  if (qsizetype q = out.path.indexOf('?'); q >= 0) out.path.truncate(q);
  bool upgradeWebsocket = false;
  bool connectionUpgrade = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed().toLower();
    if (name == "upgrade") upgradeWebsocket = value == "websocket";
    // Connection may list several tokens, as in "keep-alive, Upgrade", so a search is enough here,
    // while Upgrade has to match exactly.
    if (name == "connection") connectionUpgrade = value.contains("upgrade");
    // Taken from the line again because value is already lower-cased; originIsThisComputer does
    // its own normalising.
    if (name == "origin") out.origins.push_back(line.mid(colon + 1).trimmed());
  }
  out.websocketUpgrade = upgradeWebsocket && connectionUpgrade;
  return out;
}

// A request that names no origin (an app) or one page of this computer; anything a foreign page
// sends is refused.
bool fromThisComputer(const RequestHead& head) {
  if (head.origins.empty()) return true;
  // The machine's addresses are read anew for each such request, so a network change is noticed
  // without a restart. Two or more Origin headers are refused.
  return head.origins.size() == 1 && originIsThisComputer(head.origins.front().toStdString(), thisComputer());
}

// Each line in extraHeaders must end in CRLF, since Content-Length follows directly.
// disconnectFromHost lets the written bytes go out before it closes.
void respond(QTcpSocket* socket, const char* status, const QByteArray& contentType, const QByteArray& body,
             const QByteArray& extraHeaders = {}) {
  QByteArray response = QByteArray("HTTP/1.1 ") + status + "\r\n";
  if (!contentType.isEmpty()) response += "Content-Type: " + contentType + "\r\n";
  response += extraHeaders;
  response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  socket->write(response);
  socket->disconnectFromHost();
}

}  // namespace

// ---- SenderSession ---------------------------------------------------------------------------

SenderSession::SenderSession(std::unique_ptr<QWebSocket> socket, HelloMessage hello, int slot,
                             const SignalingOptions& options)
    : socket_(std::move(socket)),
      hello_(std::move(hello)),
      slot_(slot),
      transport_(classifyAddress(socket_->peerAddress().toString().toStdString())),
      options_(options),
      lastSeen_(std::chrono::steady_clock::now()) {
  // The clock for ping timestamps: a pong returns the value sent, and the difference from the
  // current reading is the round trip.
  stopwatch_.start();
  keepalive_.setInterval(options_.keepaliveInterval);
  connect(&keepalive_, &QTimer::timeout, this, &SenderSession::onKeepalive);
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, &SenderSession::onText);
  connect(socket_.get(), &QWebSocket::disconnected, this, &SenderSession::onDisconnected);
}

SenderSession::~SenderSession() {
  // The last owner may let go from inside one of the socket's own signals.
  socket_->disconnect(this);
  // Ownership is released and deletion left to the event loop, because the socket may still be
  // further up the call stack.
  socket_.release()->deleteLater();
}

// A message for a session that is no longer open is dropped without an error.
void SenderSession::send(const TavioMessage& message) {
  if (!isOpen()) return;
  socket_->sendTextMessage(toQString(encode(message)));
}

void SenderSession::startKeepalive() { keepalive_.start(); }

void SenderSession::onKeepalive() {
  // The silence is tested only when the timer fires, so a dead link is noticed up to one keepalive
  // interval after the timeout has passed.
  if (std::chrono::steady_clock::now() - lastSeen_ > options_.keepaliveTimeout) {
    closeDetached("timeout");
    return;
  }
  send(PingMessage{stopwatch_.elapsed()});
}

void SenderSession::onText(const QString& text) {
  if (doneFired_) return;
  TavioMessage message;
  try {
    message = decode(text.toStdString());
  } catch (const DecodeError&) {
    return;
  }
  // Any message that decodes counts as a sign of life; text that does not decode was dropped above
  // and leaves the timeout running.
  lastSeen_ = std::chrono::steady_clock::now();
  if (const auto* ping = std::get_if<PingMessage>(&message)) {
    send(PongMessage{ping->ts});
  } else if (const auto* pong = std::get_if<PongMessage>(&message)) {
    const double sample = static_cast<double>(stopwatch_.elapsed() - pong->ts);
    // A moving average that damps single spikes: after 20 ms, a sample of 40 ms gives 0.7 * 20 +
    // 0.3 * 40 = 26 ms. The first sample is taken as it is.
    rttMs_ = rttMs_ ? 0.7 * *rttMs_ + 0.3 * sample : sample;
  } else {
    // Listeners hear the bye as well, before the session starts to close.
    Q_EMIT messages(message);
    if (std::holds_alternative<ByeMessage>(message)) closeDetached(std::nullopt);
  }
}

void SenderSession::onDisconnected() {
  // While close() is running, it waits for this same signal itself, so only an unexpected
  // disconnect starts a close here.
  if (!closing_) closeDetached(std::nullopt);
}

void SenderSession::closeDetached(std::optional<std::string> reason) {
  // shared_from_this needs a session held by a shared_ptr, as admit creates it.
  toolkit::detached(shared_from_this(), &SenderSession::close, std::move(reason));
}

// Says bye, closes the socket, waits up to closeGrace for the peer and then aborts. The first call
// does the work; later calls only wait for done, and their reason is not used.
QCoro::Task<> SenderSession::close(std::optional<std::string> reason) {
  // Keeps the session alive across the waits below, even if the server has already dropped it.
  auto self = shared_from_this();
  if (closing_) {
    co_await untilDone();
    co_return;
  }
  closing_ = true;
  keepalive_.stop();
  if (socket_->state() == QAbstractSocket::ConnectedState) {
    socket_->sendTextMessage(toQString(encode(ByeMessage{reason})));
    socket_->close(QWebSocketProtocol::CloseCodeNormal);
    // Waiting for a disconnected signal that has already fired would use up the whole grace
    // period, so the state is checked first.
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
      co_await qCoro(socket_.get(), &QWebSocket::disconnected, options_.closeGrace);
    }
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
  }
  // The socket may have closed at once; done still fires from the event loop, so whoever
  // started this close (a replacement, say) finishes its own step first.
  co_await QCoro::sleepFor(milliseconds(0));
  // Set before the signal, so that a listener calling untilDone does not wait for a signal that
  // has already been sent.
  doneFired_ = true;
  Q_EMIT done();
}

QCoro::Task<> SenderSession::untilDone() {
  auto self = shared_from_this();
  if (!doneFired_) co_await qCoro(this, &SenderSession::done);
}

// ---- SignalingServer -------------------------------------------------------------------------

// A WebSocket that has not (yet) become a session.
struct SignalingServer::Pending {
  // Not owned here: the socket is a child of the server until it is admitted.
  QWebSocket* socket = nullptr;
  QTimer helloTimer;
};

SignalingServer::SignalingServer(PinCheck pinCheck, LimitsFor limitsFor, std::string receiverId,
                                 std::string receiverName, SignalingOptions options)
    : pinCheck_(std::move(pinCheck)),
      limitsFor_(std::move(limitsFor)),
      receiverId_(std::move(receiverId)),
      receiverName_(std::move(receiverName)),
      options_(options),
      throttle_(options.pinThrottle),
      tlsConfiguration_(serverTls(options.tls)) {
  // This server does not listen itself. It only upgrades sockets passed to handleConnection, and
  // it is non-secure because any TLS was already set up on the socket.
  upgrader_ = new QWebSocketServer(QStringLiteral("Tavio"), QWebSocketServer::NonSecureMode, this);
  connect(upgrader_, &QWebSocketServer::newConnection, this, &SignalingServer::onWebSocket);
}

SignalingServer::~SignalingServer() {
  // Other owners may keep a session longer than the server, and its done handler must not touch
  // sessions_ by then.
  for (auto& [slot, session] : sessions_) session->disconnect(this);
}

// Affects handshakes that start later; a socket already encrypted keeps the configuration it was
// given.
void SignalingServer::setTlsIdentity(const TlsIdentity& identity) { tlsConfiguration_ = serverTls(identity); }

// Tries the ports in ascending order, both ends included, and returns the first that can be bound.
// If none can, the exception reaches whoever awaits the task.
QCoro::Task<int> SignalingServer::start() {
  for (int port = options_.firstPort; port <= options_.lastPort; ++port) {
    auto* listener = new SniffingListener(this);
    if (listener->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
      listener_ = listener;
      port_ = port;
      connect(listener_, &QTcpServer::newConnection, this, &SignalingServer::onTcpConnection);
      co_return port;
    }
    delete listener;
  }
  throw std::runtime_error("No free port near " + std::to_string(options_.firstPort));
}

QCoro::Task<> SignalingServer::stop() {
  // A copy, because each finished session erases itself from sessions_ while this loop is
  // suspended.
  const auto current = sessions_;
  for (const auto& [slot, session] : current) co_await session->close("shutdown");
  sessions_.clear();
  // Copied for the same reason: abort makes a socket disconnect, and its handler removes it from
  // pending_.
  const auto waiting = pending_.keys();
  for (QWebSocket* socket : waiting) socket->abort();
  if (listener_) {
    listener_->close();
    delete listener_;
    listener_ = nullptr;
  }
}

void SignalingServer::onTcpConnection() {
  while (QTcpSocket* accepted = listener_->nextPendingConnection()) {
    auto* socket = static_cast<QSslSocket*>(accepted);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onFirstBytes(socket); });
    // The socket is its own receiver here, so this cleanup outlasts the disconnect(this) calls
    // between stages.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never finishes its TLS handshake or its request head is dropped.
    auto* headTimer = new QTimer(socket);
    // onHttpData finds the timer again by this name, so both places must agree.
    headTimer->setObjectName(QStringLiteral("headTimer"));
    headTimer->setSingleShot(true);
    connect(headTimer, &QTimer::timeout, socket, &QTcpSocket::abort);
    // Started once and not renewed: first bytes, TLS handshake and request head share this single
    // allowance.
    headTimer->start(options_.helloTimeout);
  }
}

void SignalingServer::onFirstBytes(QSslSocket* socket) {
  const FirstBytes kind = classifyFirstBytes(socket->peek(kHelloHeaderBytes), kMaxRequestHead);
  // Nothing was consumed, so the next readyRead looks at the same bytes again, with more behind
  // them.
  if (kind == FirstBytes::needMore) return;
  socket->disconnect(this);
  if (kind == FirstBytes::plain) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHttpData(socket); });
    // The bytes that decided the kind are already buffered and may be the whole request, in which
    // case no further readyRead would come.
    onHttpData(socket);
    return;
  }
  if (kind == FirstBytes::tlsTooLarge || !tlsConfiguration_) {
    socket->abort();
    return;
  }
  // Handshake failures end the connection; the head timer still runs for one that stalls.
  connect(socket, &QAbstractSocket::errorOccurred, this, [socket] { socket->abort(); });
  connect(socket, &QSslSocket::encrypted, this, [this, socket] {
    socket->disconnect(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHttpData(socket); });
    // Decrypted data may have arrived along with the end of the handshake, before the handler
    // above was connected.
    if (socket->bytesAvailable() > 0) onHttpData(socket);
  });
  // The configuration has to be in place before the handshake starts.
  socket->setSslConfiguration(*tlsConfiguration_);
  socket->startServerEncryption();
}

// Runs on each arrival of data until the head is complete, then routes the request once. The
// origin check comes before the routing and so covers the WebSocket, /info and the camera page
// alike. A head that does not parse ends in a 404.
void SignalingServer::onHttpData(QTcpSocket* socket) {
  const QByteArray buffered = socket->peek(kMaxRequestHead + 4);
  const qsizetype end = buffered.indexOf("\r\n\r\n");
  if (end < 0) {
    // A head of exactly 16384 bytes still fits with its terminator in the 16388 bytes peeked; more
    // than 16384 bytes without a terminator is too long.
    if (buffered.size() > kMaxRequestHead) socket->abort();
    return;
  }
  const auto head = parseHead(buffered.left(end));
  socket->disconnect(this);
  // The head has arrived in time. Left running, the timer would abort an upgraded WebSocket later
  // on.
  delete socket->findChild<QTimer*>(QStringLiteral("headTimer"), Qt::FindDirectChildrenOnly);
  if (head && !fromThisComputer(*head)) {
    socket->read(end + 4);
    respond(socket, "403 Forbidden", {}, {});
    return;
  }
  if (head && head->path == "/ws" && head->websocketUpgrade) {
    // The WebSocket layer reads the handshake itself; nothing was consumed.
    socket->disconnect(socket);
    // The socket was a child of the listener, which stop() deletes; the WebSocket layer takes it
    // over from here.
    socket->setParent(nullptr);
    upgrader_->handleConnection(socket);
    return;
  }
  socket->read(end + 4);
  if (head && head->method == "GET" && head->path == "/info") {
    respond(socket, "200 OK", "application/json; charset=utf-8", QByteArray::fromStdString(infoDocument()));
  } else if (const auto asset = head && head->method == "GET" ? cameraPageAsset(head->path) : std::nullopt) {
    respond(socket, "200 OK", asset->contentType, asset->body, kCameraPageHeaders);
  } else {
    respond(socket, "404 Not Found", {}, {});
  }
}

std::string SignalingServer::infoDocument() const {
  nlohmann::ordered_json info;
  info["product"] = "Tavio";
  info["v"] = 1;
  info["name"] = receiverName_;
  info["id"] = receiverId_;
  info["slotsFree"] = maxSenders - static_cast<int>(sessions_.size());
  // Invalid UTF-8, in the receiver's name for instance, is replaced, where the default handler
  // would throw.
  return info.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SignalingServer::onWebSocket() {
  while (QWebSocket* socket = upgrader_->nextPendingConnection()) {
    // The server becomes the owner until the socket is deleted or admit passes it to a session.
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(options_.maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(options_.maxMessageBytes);
    keepProtocolPings(socket, options_.protocolPing);

    auto pending = std::make_shared<Pending>();
    pending->socket = socket;
    pending->helloTimer.setSingleShot(true);
    pending->helloTimer.setInterval(options_.helloTimeout);
    connect(&pending->helloTimer, &QTimer::timeout, socket,
            [socket] { socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("hello timeout")); });
    pending->helloTimer.start();
    pending_.insert(socket, pending);

    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { onPendingText(socket, text); });
    // Covers a socket that goes away before its hello, the hello timeout included. onPendingText
    // removes this handler once a hello has been accepted for checking.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      pending_.remove(socket);
      socket->deleteLater();
    });
  }
}

// Waits for the first valid hello and decides on it. Other messages and undecodable text are
// ignored, but they do not stop the hello timer.
void SignalingServer::onPendingText(QWebSocket* socket, const QString& text) {
  auto it = pending_.find(socket);
  if (it == pending_.end()) return;
  HelloMessage hello;
  try {
    auto message = decode(text.toStdString());
    auto* decoded = std::get_if<HelloMessage>(&message);
    if (!decoded) return;
    hello = std::move(*decoded);
  } catch (const DecodeError&) {
    return;
  }
  (*it)->helloTimer.stop();
  pending_.erase(it);
  socket->disconnect(this);
  // The handler just removed was also the one that deleted the socket, so deletion is connected
  // anew for a refused phone.
  connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);

  const std::string remote = socket->peerAddress().toString().toStdString();
  if (hello.v != 1) {
    refuse(socket, hello, RejectReason::versionMismatch);
    return;
  }
  // A trusted phone is let in before the throttle is asked: phones on USB and local tools all
  // come from 127.0.0.1, and one client guessing wrong must not lock out the user's own phone.
  const Admission admission = pinCheck_(hello);
  // A blocked address is refused even if its PIN is right this time, and the attempt is not
  // recorded as another failure.
  if (admission != Admission::trusted && throttle_.blocked(remote)) {
    refuse(socket, hello, RejectReason::badPin);
    return;
  }
  if (admission == Admission::refused) {
    throttle_.recordFailure(remote);
    refuse(socket, hello, RejectReason::badPin);
    return;
  }
  bool sameDevice = false;
  for (const auto& [slot, session] : sessions_) sameDevice = sameDevice || sameDeviceId(session->hello(), hello);
  // A device that already holds a session takes over its own slot, so it gets in even when all
  // slots are taken.
  if (!sameDevice && static_cast<int>(sessions_.size()) >= maxSenders) {
    refuse(socket, hello, RejectReason::busy);
    return;
  }
  admit(socket, std::move(hello));
}

void SignalingServer::refuse(QWebSocket* socket, const HelloMessage& hello, RejectReason reason) {
  const std::string reasonName(name(reason));
  socket->sendTextMessage(toQString(encode(RejectMessage{reason})));
  socket->close(QWebSocketProtocol::CloseCodePolicyViolated, toQString(reasonName));
  // If the peer does not complete the close in time, the socket is cut off. The timer is bound to
  // the socket and lapses if that is deleted first.
  QTimer::singleShot(options_.closeGrace, socket, [socket] { socket->abort(); });
  Q_EMIT onReject(hello, reason);
}

// Replaces any earlier session of the same device and reuses its slot, otherwise takes the lowest
// free one: with 0 and 2 in use, it picks 1. The caller has already made sure that a slot is
// available.
void SignalingServer::admit(QWebSocket* socket, HelloMessage hello) {
  std::optional<int> slot;
  std::vector<std::shared_ptr<SenderSession>> replaced;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (sameDeviceId(it->second->hello(), hello)) {
      slot = it->first;
      replaced.push_back(it->second);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  // Out of the map first: a close may finish at once and report back.
  for (const auto& old : replaced) old->closeDetached("replaced");
  if (!slot) {
    for (int candidate = 0; candidate < maxSenders; ++candidate) {
      if (!sessions_.count(candidate)) {
        slot = candidate;
        break;
      }
    }
  }

  socket->disconnect(this);
  // Removes the deleteLater connected in onPendingText. The session's unique_ptr owns the socket
  // from here, and a second deletion must not be pending; the parent is cleared for the same
  // reason.
  socket->disconnect(socket);
  socket->setParent(nullptr);
  auto session = std::make_shared<SenderSession>(std::unique_ptr<QWebSocket>(socket), hello, *slot, options_);
  sessions_[*slot] = session;
  // A shared pointer captured in a connection on the session itself would keep the session alive
  // for good.
  std::weak_ptr<SenderSession> weak = session;
  connect(session.get(), &SenderSession::done, this, [this, weak, slot = *slot] {
    auto it = sessions_.find(slot);
    // A replaced session reports done after its successor has taken the slot, so the entry is
    // erased only if it is still the same session.
    if (it != sessions_.end() && it->second == weak.lock()) sessions_.erase(it);
  });

  WelcomeMessage welcome;
  welcome.sessionId = sessionId();
  welcome.receiverName = receiverName_;
  welcome.slot = *slot;
  welcome.limits = limitsFor_(hello);
  // The welcome goes out before keepalive pings begin and before onSession listeners can send
  // anything of their own.
  session->send(welcome);
  session->startKeepalive();
  Q_EMIT onSession(session);
}

}  // namespace lumacast
