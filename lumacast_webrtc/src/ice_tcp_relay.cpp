#include "lumacast_webrtc/ice_tcp_relay.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include "lumacast_webrtc/ice_tcp.h"
#include "lumacast_webrtc/logging.h"

namespace lumacast {

namespace {

// Bytes held for a socket that is slower than its partner; beyond this the faster side stops
// reading, so TCP's own flow control reaches the sender.
constexpr qint64 kHeldBytes = 512 * 1024;
// A connection that has not sent its first check by then is dropped.
constexpr int kFirstCheckMs = 10000;
// Connections waiting for their first check at once; more are refused.
constexpr std::size_t kMaxWaiting = 16;

void pump(QTcpSocket* from, QTcpSocket* to) {
  while (from->bytesAvailable() > 0 && to->bytesToWrite() < kHeldBytes) {
    const QByteArray chunk = from->read(kHeldBytes - to->bytesToWrite());
    if (chunk.isEmpty()) break;
    to->write(chunk);
  }
}

}  // namespace

// One phone connection and, once routed, the connection to its agent.
class IceTcpRelay::Link : public QObject {
 public:
  explicit Link(QTcpSocket* phone) : phone_(phone) {
    phone_->setParent(this);
    phone_->setReadBufferSize(kHeldBytes);
    // Media packets go on at once: Nagle's wait for a full segment delays every small one.
    phone_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    deadline_.setSingleShot(true);
    deadline_.start(kFirstCheckMs);
  }

  QTcpSocket* phone() const { return phone_; }
  QTcpSocket* agent() const { return agent_; }
  QTimer& deadline() { return deadline_; }
  QByteArray& opening() { return opening_; }
  bool waiting() const { return agent_ == nullptr; }

  // Opens the agent side; the bytes read so far go first, then both directions are pumped.
  void connectAgent(int agentPort) {
    deadline_.stop();
    agent_ = new QTcpSocket(this);
    agent_->setReadBufferSize(kHeldBytes);
    QObject::connect(agent_, &QTcpSocket::connected, this, [this] {
      agent_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      agent_->write(opening_);
      opening_.clear();
      QObject::connect(phone_, &QTcpSocket::readyRead, this, [this] { pump(phone_, agent_); });
      QObject::connect(agent_, &QTcpSocket::bytesWritten, this, [this] { pump(phone_, agent_); });
      QObject::connect(agent_, &QTcpSocket::readyRead, this, [this] { pump(agent_, phone_); });
      QObject::connect(phone_, &QTcpSocket::bytesWritten, this, [this] { pump(agent_, phone_); });
      pump(phone_, agent_);
    });
    agent_->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(agentPort));
  }

 private:
  QTcpSocket* phone_;
  QTcpSocket* agent_ = nullptr;
  QTimer deadline_;
  QByteArray opening_;
};

IceTcpRelay::IceTcpRelay(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &IceTcpRelay::onConnection);
}

IceTcpRelay::~IceTcpRelay() { close(); }

bool IceTcpRelay::listen(int port) {
  close();
  if (server_.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) return true;
  qCDebug(lcServer).noquote() << "no ICE-TCP port" << port << "-" << server_.errorString();
  return false;
}

void IceTcpRelay::close() {
  server_.close();
  while (!links_.empty()) drop(links_.begin()->first);
}

int IceTcpRelay::port() const { return server_.isListening() ? server_.serverPort() : 0; }

void IceTcpRelay::route(const std::string& receiverUfrag, int agentPort) { routes_[receiverUfrag] = agentPort; }

void IceTcpRelay::unroute(const std::string& receiverUfrag) { routes_.erase(receiverUfrag); }

void IceTcpRelay::onConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    const auto waiting = std::count_if(links_.begin(), links_.end(), [](const auto& l) { return l.second->waiting(); });
    if (static_cast<std::size_t>(waiting) >= kMaxWaiting) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto owned = std::make_unique<Link>(socket);
    Link* link = owned.get();
    links_.emplace(link, std::move(owned));
    connect(&link->deadline(), &QTimer::timeout, this, [this, link] { drop(link); });
    connect(socket, &QTcpSocket::disconnected, this, [this, link] { drop(link); });
    connect(socket, &QTcpSocket::readyRead, link, [this, link] {
      if (!link->waiting()) return;
      link->opening() += link->phone()->read(static_cast<qint64>(kMaxFirstCheckBytes) + 2 - link->opening().size());
      const FirstCheck check = readFirstCheck(std::string_view(link->opening().constData(), link->opening().size()));
      if (check.status == FirstCheck::Status::incomplete) return;
      const auto route = routes_.find(check.receiverUfrag);
      if (check.status == FirstCheck::Status::invalid || route == routes_.end()) {
        drop(link);
        return;
      }
      link->connectAgent(route->second);
      connect(link->agent(), &QTcpSocket::disconnected, this, [this, link] { drop(link); });
      connect(link->agent(), &QTcpSocket::errorOccurred, this, [this, link] { drop(link); });
      ++relayed_;
    });
  }
}

void IceTcpRelay::drop(Link* link) {
  const auto found = links_.find(link);
  if (found == links_.end()) return;
  std::unique_ptr<Link> owned = std::move(found->second);
  links_.erase(found);
  owned->deadline().stop();
  for (QTcpSocket* socket : {owned->phone(), owned->agent()}) {
    if (!socket) continue;
    socket->disconnect();
    socket->abort();
  }
  // Deleted from the loop: this may run inside one of the sockets' own signals.
  owned.release()->deleteLater();
}

}  // namespace lumacast
