#include "lumacast_webrtc/net.h"

#include <gtest/gtest.h>

#include "event_loop.h"

using lumacast::InterfaceAddress;
using lumacast::LinkTransport;

TEST(NetTest, ClassifyAddress) {
  struct Case {
    std::string address, iface;
    LinkTransport expected;
  } cases[] = {
      {"127.0.0.1", "", LinkTransport::usb},
      {"192.168.42.7", "", LinkTransport::usb},
      {"10.0.0.2", "RNDIS adapter", LinkTransport::usb},
      {"10.0.0.2", "Remote NDIS based Internet Sharing", LinkTransport::usb},
      {"10.0.0.2", "Apple Mobile Device Ethernet", LinkTransport::usb},
      {"10.0.0.2", "enx-usb0", LinkTransport::usb},
      {"192.168.137.1", "", LinkTransport::hotspot},
      {"172.20.10.3", "", LinkTransport::hotspot},
      {"192.168.43.5", "", LinkTransport::hotspot},
      {"192.168.49.1", "", LinkTransport::hotspot},
      {"10.9.9.9", "Local Area Connection* 2", LinkTransport::hotspot},
      {"10.9.9.9", "Local Area Connection 2", LinkTransport::wifi},
      {"10.1.2.3", "", LinkTransport::wifi},
      // USB interface rules win over the hotspot address rules.
      {"172.20.10.3", "usb0", LinkTransport::usb},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumacast::classifyAddress(c.address, c.iface), c.expected) << c.address << " " << c.iface;
  }
}

TEST(NetTest, RankingAndFiltering) {
  std::vector<InterfaceAddress> found = {
      {"usb0", "10.42.0.1"},        {"wlan0", "172.20.10.2"},       {"eth0", "10.0.0.5"},
      {"docker0", "172.17.0.1"},    {"Tailscale", "100.64.1.2"},    {"eth1", "169.254.3.4"},
      {"wlan1", "192.168.1.10"},    {"eth2", "10.0.0.6"},           {"DOCKER_gwbridge", "172.18.0.1"},
      {"vmnet8", "192.168.5.1"},    {"VMware Network", "192.168.6.1"},
  };
  auto ranked = lumacast::rankAddresses(found);
  std::vector<std::string> order;
  for (const auto& a : ranked) order.push_back(a.address);
  EXPECT_EQ(order, (std::vector<std::string>{"192.168.1.10", "192.168.5.1", "10.0.0.5", "10.0.0.6", "172.20.10.2",
                                             "10.42.0.1"}));
  EXPECT_EQ(ranked.front().toString(), "192.168.1.10 (wlan1, wifi)");
  EXPECT_EQ(ranked.back().transport, LinkTransport::usb);
  EXPECT_TRUE(lumacast::rankAddresses({}).empty());
}

TEST(NetTest, MachineAddressesAreUsable) {
  // Whatever this machine has: never loopback or link-local, always ranked.
  auto addresses = testsupport::await(lumacast::localIPv4Addresses());
  for (const auto& a : addresses) {
    EXPECT_NE(a.address.rfind("127.", 0), 0u) << a.address;
    EXPECT_NE(a.address.rfind("169.254.", 0), 0u) << a.address;
    EXPECT_EQ(a.transport, lumacast::classifyAddress(a.address, a.interfaceName));
  }
}
