// DNS-SD advertisement of the receiver: one "_tavio._tcp" service named after the receiver, with
// its signalling port and the TXT attributes id, v, product and pin (in that order), published
// through the Avahi daemon from the Qt event loop.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

namespace lumacast {

inline constexpr const char* kServiceType = "_tavio._tcp";

// A publishing failure, with the daemon's error text (for example "Daemon not running").
class AdvertiseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReceiverAdvertiser {
 public:
  ReceiverAdvertiser();
  ~ReceiverAdvertiser();
  ReceiverAdvertiser(const ReceiverAdvertiser&) = delete;
  ReceiverAdvertiser& operator=(const ReceiverAdvertiser&) = delete;

  // Withdraws any current publication, then publishes anew; completes once the service is
  // handed to the daemon. Throws AdvertiseError. Until stop, the service is published again
  // whenever the daemon (re)starts, also after "Daemon not running" was thrown.
  QCoro::Task<> start(std::string id, std::string name, bool requirePin, int port);
  // Withdraws the publication, if any, and stops publishing it again.
  QCoro::Task<> stop();

  bool published() const;
  // The instance name in use: the receiver name, or the alternative Avahi chose after a
  // collision with another service of that name ("Name #2").
  std::string instanceName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumacast
