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
  // Administratively up and with a carrier.
  bool up = true;
  // Kernel driver of the device behind the interface ("rndis_host", "r8152"); empty for virtual
  // interfaces and where the system does not tell.
  std::string driver;
};

// A phone's session is labelled from its remote address alone (no interface, no driver).
LinkTransport classifyAddress(const std::string& address, const std::string& interfaceName = {},
                              const std::string& driver = {});

// The kernel driver behind a network interface, from sysfs; empty when there is none.
std::string interfaceDriver(const std::string& interfaceName);

// The IPv4 addresses of every interface but loopback, without link-local ones; not yet filtered.
std::vector<InterfaceAddress> interfaceAddresses();

// Filters and ranks enumerated addresses (stable among equal ranks).
std::vector<LocalAddress> rankAddresses(const std::vector<InterfaceAddress>& found);

// The machine's usable IPv4 addresses, ranked.
QCoro::Task<std::vector<LocalAddress>> localIPv4Addresses();

}  // namespace lumacast
