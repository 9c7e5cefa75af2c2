// Local IPv4 addresses a phone can reach, ranked best first, and the link-kind classification
// that also labels each phone's session by its remote address.
#pragma once

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lumacast_protocol/messages.h"

namespace lumacast {

struct LocalAddress {
  std::string address;        // dotted IPv4
  std::string interfaceName;  // as the system reports it
  LinkTransport transport = LinkTransport::wifi;

  // "address (interface, transport)"
  std::string toString() const;
  bool operator==(const LocalAddress&) const = default;
};

// One IPv4 address of one interface, as enumerated.
struct InterfaceAddress {
  std::string interfaceName;
  std::string address;
};

LinkTransport classifyAddress(const std::string& address, const std::string& interfaceName = {});

// Filters and ranks enumerated addresses (stable among equal ranks).
std::vector<LocalAddress> rankAddresses(const std::vector<InterfaceAddress>& found);

// The machine's usable IPv4 addresses, ranked.
QCoro::Task<std::vector<LocalAddress>> localIPv4Addresses();

}  // namespace lumacast
