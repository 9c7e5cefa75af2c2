// The local signalling server phones connect to: GET /info, the /ws WebSocket, the hello checks,
// and one SenderSession per admitted phone (keepalive, round trip, orderly close). One port
// serves plain HTTP and TLS: a connection that opens with a TLS ClientHello is encrypted first
// (with the identity in the options), then both go through the same request handling.
// Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "lumacast_protocol/messages.h"
#include "lumacast_webrtc/pin_throttle.h"
#include "lumacast_webrtc/self_signed.h"

class QSslConfiguration;
class QSslSocket;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace lumacast {

using std::chrono::milliseconds;

// Whether two hellos come from the same phone. A phone that sends no device id cannot be
// recognised: it never matches another session, nor a trusted entry.
inline bool sameDeviceId(const HelloMessage& a, const HelloMessage& b) {
  return !a.deviceId.empty() && a.deviceId == b.deviceId;
}

struct SignalingOptions {
  int firstPort = 47800;
  int lastPort = 47820;
  milliseconds helloTimeout{10000};
  milliseconds keepaliveInterval{2000};
  milliseconds keepaliveTimeout{8000};  // silence longer than this closes the session
  milliseconds protocolPing{5000};      // WebSocket ping period and the wait for its pong
  milliseconds closeGrace{2000};        // how long an orderly close waits for the peer
  std::size_t maxMessageBytes = 1 << 20;
  PinThrottle::Options pinThrottle{};
  // The certificate and key TLS connections are served with; without one they are dropped.
  std::optional<TlsIdentity> tls;
};

class SenderSession : public QObject, public std::enable_shared_from_this<SenderSession> {
  Q_OBJECT

 public:
  SenderSession(std::unique_ptr<QWebSocket> socket, HelloMessage hello, int slot, const SignalingOptions& options);
  ~SenderSession() override;

  const HelloMessage& hello() const { return hello_; }
  int slot() const { return slot_; }
  LinkTransport transport() const { return transport_; }
  std::optional<double> rttMs() const { return rttMs_; }
  bool isOpen() const { return !doneFired_; }

  // Encodes and writes one text frame while open; otherwise does nothing.
  void send(const TavioMessage& message);
  // Orderly close with an optional bye reason; safe to call any number of times.
  QCoro::Task<> close(std::optional<std::string> reason = std::nullopt);
  // The same close for callers that do not wait for it.
  void closeDetached(std::optional<std::string> reason);
  // Completes once the session has closed.
  QCoro::Task<> untilDone();

  void startKeepalive();

 Q_SIGNALS:
  // Every inbound message other than ping and pong; silent after done.
  void messages(const lumacast::TavioMessage& message);
  void done();

 private:
  void onText(const QString& text);
  void onKeepalive();
  void onDisconnected();

  std::unique_ptr<QWebSocket> socket_;
  HelloMessage hello_;
  int slot_;
  LinkTransport transport_;
  SignalingOptions options_;
  QTimer keepalive_;
  QElapsedTimer stopwatch_;
  std::chrono::steady_clock::time_point lastSeen_;
  std::optional<double> rttMs_;
  bool closing_ = false;
  bool doneFired_ = false;
};

class SignalingServer : public QObject {
  Q_OBJECT

 public:
  // How a hello fares at the PIN check. Only a PIN guess is weighed by the throttle: a trusted
  // phone (or any phone while no PIN is required) is let in even from a blocked address.
  enum class Admission { trusted, pinMatches, refused };
  using PinCheck = std::function<Admission(const HelloMessage&)>;
  using LimitsFor = std::function<nlohmann::ordered_json(const HelloMessage&)>;

  static constexpr int maxSenders = 4;

  SignalingServer(PinCheck pinCheck, LimitsFor limitsFor, std::string receiverId, std::string receiverName,
                  SignalingOptions options = {});
  ~SignalingServer() override;

  // Binds the first free port of the range on all IPv4 interfaces; throws when none is free.
  QCoro::Task<int> start();
  // Closes every session (bye "shutdown") and the listener.
  QCoro::Task<> stop();

  // Serves later TLS connections with this identity (a certificate remade for new addresses);
  // connections already encrypted keep theirs.
  void setTlsIdentity(const TlsIdentity& identity);

  int port() const { return port_; }
  const std::map<int, std::shared_ptr<SenderSession>>& sessions() const { return sessions_; }

 Q_SIGNALS:
  void onSession(std::shared_ptr<lumacast::SenderSession> session);
  void onReject(const lumacast::HelloMessage& hello, lumacast::RejectReason reason);

 private:
  struct Pending;

  void onTcpConnection();
  void onFirstBytes(QSslSocket* socket);
  void onHttpData(QTcpSocket* socket);
  void onWebSocket();
  void onPendingText(QWebSocket* socket, const QString& text);
  void refuse(QWebSocket* socket, const HelloMessage& hello, RejectReason reason);
  void admit(QWebSocket* socket, HelloMessage hello);
  std::string infoDocument() const;

  PinCheck pinCheck_;
  LimitsFor limitsFor_;
  std::string receiverId_;
  std::string receiverName_;
  SignalingOptions options_;
  PinThrottle throttle_;
  int port_ = 0;
  QTcpServer* listener_ = nullptr;
  std::unique_ptr<QSslConfiguration> tlsConfiguration_;
  QWebSocketServer* upgrader_ = nullptr;
  QHash<QWebSocket*, std::shared_ptr<Pending>> pending_;
  std::map<int, std::shared_ptr<SenderSession>> sessions_;
};

}  // namespace lumacast
