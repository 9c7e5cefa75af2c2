#include "lumacast_webrtc/net.h"

#include <QNetworkInterface>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace lumacast {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Virtual adapters, container and VM networks, overlays and VPN tunnels: a phone on the LAN cannot
// reach the machine through them (libvirt's 192.168.122.1 in a pairing link leads nowhere).
constexpr std::array kSkippedInterfaces{"vethernet", "virtualbox", "vmware",    "hyper-v",  "wsl",
                                        "docker",    "loopback",   "tailscale", "zerotier"};
// The Linux names of such interfaces, matched at the start of the name.
constexpr std::array kSkippedPrefixes{"virbr", "veth",    "vboxnet", "vmnet", "lxcbr", "lxdbr",
                                      "podman", "cni",    "flannel", "tun",   "wg"};
// Kernel drivers of a phone's USB tethering (Android's RNDIS and NCM, the iPhone's).
constexpr std::array kTetheringDrivers{"rndis_host", "cdc_ncm", "ipheth"};

// Docker names its user networks' bridges "br-" and the network id in hex; a bridge a user made
// for the LAN ("br0", "br-lan") stays.
bool isContainerBridge(const std::string& iface) {
  if (!startsWith(iface, "br-") || iface.size() == 3) return false;
  return std::all_of(iface.begin() + 3, iface.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool skippedInterface(const InterfaceAddress& item) {
  if (!item.up) return true;
  const std::string iface = lower(item.interfaceName);
  const auto has = [&](const char* part) { return contains(iface, part); };
  const auto begins = [&](const char* prefix) { return startsWith(iface, prefix); };
  return std::any_of(kSkippedInterfaces.begin(), kSkippedInterfaces.end(), has) ||
         std::any_of(kSkippedPrefixes.begin(), kSkippedPrefixes.end(), begins) || isContainerBridge(iface);
}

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

LinkTransport classifyAddress(const std::string& address, const std::string& interfaceName,
                              const std::string& driver) {
  const std::string iface = lower(interfaceName);
  if (address == "127.0.0.1" || startsWith(address, "192.168.42.")) return LinkTransport::usb;
  for (std::string_view usbName : {"rndis", "remote ndis", "apple mobile device", "usb"}) {
    if (contains(iface, usbName)) return LinkTransport::usb;
  }
  // Linux names a tethered phone like any USB network adapter ("enx" and its MAC address): only
  // the driver tells it from a USB Ethernet adapter on the LAN.
  if (std::find(kTetheringDrivers.begin(), kTetheringDrivers.end(), driver) != kTetheringDrivers.end()) {
    return LinkTransport::usb;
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
    if (skippedInterface(item)) continue;
    if (startsWith(item.address, "127.") || startsWith(item.address, "169.254.")) continue;
    out.push_back({item.address, item.interfaceName, classifyAddress(item.address, item.interfaceName, item.driver)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const LocalAddress& a, const LocalAddress& b) { return rank(a) < rank(b); });
  return out;
}

std::string interfaceDriver(const std::string& interfaceName) {
  if (interfaceName.empty() || contains(interfaceName, "/") || interfaceName == "." || interfaceName == "..") return {};
  std::error_code error;
  // A symlink to the driver's directory; virtual interfaces have no device at all.
  const auto target = std::filesystem::read_symlink("/sys/class/net/" + interfaceName + "/device/driver", error);
  if (error) return {};
  return target.filename().string();
}

std::vector<InterfaceAddress> interfaceAddresses() {
  std::vector<InterfaceAddress> found;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    const auto flags = iface.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
    // Up but without a carrier (cable out, empty bridge) is as unreachable as down.
    const bool up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
    const std::string driver = interfaceDriver(iface.name().toStdString());
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) continue;
      found.push_back({iface.humanReadableName().toStdString(), ip.toString().toStdString(), up, driver});
    }
  }
  return found;
}

QCoro::Task<std::vector<LocalAddress>> localIPv4Addresses() { co_return rankAddresses(interfaceAddresses()); }

}  // namespace lumacast
