#include "lumacast_webrtc/net.h"

#include <QNetworkInterface>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace lumacast {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Virtual adapters and overlay networks a phone on the LAN cannot reach.
constexpr std::array kSkippedInterfaces{"vethernet", "virtualbox", "vmware",    "hyper-v",  "wsl",
                                        "docker",    "loopback",   "tailscale", "zerotier"};

int rank(const LocalAddress& a) {
  switch (a.transport) {
    case LinkTransport::wifi:
      return startsWith(a.address, "192.168.") ? 0 : 2;
    case LinkTransport::hotspot:
      return 4;
    default:
      return 6;
  }
}

}  // namespace

std::string LocalAddress::toString() const {
  return address + " (" + interfaceName + ", " + std::string(name(transport)) + ")";
}

LinkTransport classifyAddress(const std::string& address, const std::string& interfaceName) {
  const std::string iface = lower(interfaceName);
  if (address == "127.0.0.1" || startsWith(address, "192.168.42.")) return LinkTransport::usb;
  for (std::string_view usbName : {"rndis", "remote ndis", "apple mobile device", "usb"}) {
    if (contains(iface, usbName)) return LinkTransport::usb;
  }
  for (std::string_view prefix : {"192.168.137.", "172.20.10.", "192.168.43.", "192.168.49."}) {
    if (startsWith(address, prefix)) return LinkTransport::hotspot;
  }
  if (contains(iface, "local area connection*")) return LinkTransport::hotspot;
  return LinkTransport::wifi;
}

std::vector<LocalAddress> rankAddresses(const std::vector<InterfaceAddress>& found) {
  std::vector<LocalAddress> out;
  for (const auto& item : found) {
    const std::string iface = lower(item.interfaceName);
    bool skipped = std::any_of(kSkippedInterfaces.begin(), kSkippedInterfaces.end(),
                               [&](const char* part) { return contains(iface, part); });
    if (skipped) continue;
    if (startsWith(item.address, "127.") || startsWith(item.address, "169.254.")) continue;
    out.push_back({item.address, item.interfaceName, classifyAddress(item.address, item.interfaceName)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const LocalAddress& a, const LocalAddress& b) { return rank(a) < rank(b); });
  return out;
}

QCoro::Task<std::vector<LocalAddress>> localIPv4Addresses() {
  std::vector<InterfaceAddress> found;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) continue;
      found.push_back({iface.humanReadableName().toStdString(), ip.toString().toStdString()});
    }
  }
  co_return rankAddresses(found);
}

}  // namespace lumacast
