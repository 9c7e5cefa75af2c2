// Receives phones' ICE-over-TCP connections on one fixed local port and hands each, byte for byte,
// to the passive TCP port of the ICE agent it belongs to, picked by the receiver's user fragment
// in the phone's first connectivity check. Phones on USB reach this machine only through the ports
// adb forwards, while each ICE agent listens on a port of its own: this lets every such phone use
// the one forwarded port. Lives on the main thread.
#pragma once

#include <QObject>
#include <QTcpServer>

#include <map>
#include <memory>
#include <string>

namespace lumacast {

class IceTcpRelay : public QObject {
  Q_OBJECT

 public:
  explicit IceTcpRelay(QObject* parent = nullptr);
  ~IceTcpRelay() override;

  // Listens on 127.0.0.1 only: adb delivers forwarded connections there, and no other machine
  // has any business with it. False when the port is taken.
  bool listen(int port);
  // Stops listening and drops every connection.
  void close();
  // The port listened on; 0 when not listening.
  int port() const;

  // Connections whose first check names this user fragment go to the agent's port on 127.0.0.1.
  void route(const std::string& receiverUfrag, int agentPort);
  void unroute(const std::string& receiverUfrag);

  // Connections handed to an agent so far (diagnostics and tests).
  int relayed() const { return relayed_; }

 private:
  class Link;
  void onConnection();
  void drop(Link* link);

  QTcpServer server_;
  std::map<std::string, int> routes_;
  std::map<Link*, std::unique_ptr<Link>> links_;
  int relayed_ = 0;
};

}  // namespace lumacast
