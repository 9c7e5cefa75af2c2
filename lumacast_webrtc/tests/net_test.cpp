/*
 * Checks how local network addresses are classed as wifi, hotspot or usb, filtered and ranked for
 * a phone to connect to. Most tests pass hand-made interface lists to classifyAddress and
 * rankAddresses, so they don't depend on the machine. The last two use the system: one compares
 * localIPv4Addresses with the raw interfaceAddresses list, the other builds veth pairs inside a
 * network namespace. There the test process starts itself as a child, and an environment variable
 * tells the child to do the real work.
 */
#include "lumacast_webrtc/net.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

#include "event_loop.h"

using lumacast::InterfaceAddress;
using lumacast::LinkTransport;

namespace {

// Defaults describe an interface that is up with no known driver, so a row spells out these two
// only when they matter.
InterfaceAddress nic(std::string name, std::string address, bool up = true, std::string driver = {}) {
  return {std::move(name), std::move(address), up, std::move(driver)};
}

std::vector<std::string> described(const std::vector<lumacast::LocalAddress>& ranked) {
  std::vector<std::string> out;
  for (const auto& a : ranked) out.push_back(a.toString());
  return out;
}

TEST(NetTest, ClassifyAddress) {
  struct Case {
    std::string address, iface, driver;
    LinkTransport expected;
  } cases[] = {
      {"127.0.0.1", "", "", LinkTransport::usb},
      {"192.168.42.7", "", "", LinkTransport::usb},
      {"10.0.0.2", "RNDIS adapter", "", LinkTransport::usb},
      {"10.0.0.2", "Remote NDIS based Internet Sharing", "", LinkTransport::usb},
      {"10.0.0.2", "Apple Mobile Device Ethernet", "", LinkTransport::usb},
      {"10.0.0.2", "enx-usb0", "", LinkTransport::usb},
      {"192.168.137.1", "", "", LinkTransport::hotspot},
      {"172.20.10.3", "", "", LinkTransport::hotspot},
      {"192.168.43.5", "", "", LinkTransport::hotspot},
      {"192.168.49.1", "", "", LinkTransport::hotspot},
      {"10.9.9.9", "Local Area Connection* 2", "", LinkTransport::hotspot},
      {"10.9.9.9", "Local Area Connection 2", "", LinkTransport::wifi},
      {"10.1.2.3", "", "", LinkTransport::wifi},
      // USB interface rules win over the hotspot address rules.
      {"172.20.10.3", "usb0", "", LinkTransport::usb},
      // Linux: a tethered phone is known by its driver, a USB Ethernet adapter is not one.
      {"10.42.0.5", "usb0", "rndis_host", LinkTransport::usb},
      {"10.42.0.5", "enx0a1b2c3d4e5f", "rndis_host", LinkTransport::usb},
      {"192.168.82.10", "enx0a1b2c3d4e5f", "cdc_ncm", LinkTransport::usb},
      {"172.20.10.4", "enx0a1b2c3d4e60", "ipheth", LinkTransport::usb},
      {"192.168.1.20", "enx00e04c680001", "r8152", LinkTransport::wifi},
      {"10.0.0.20", "enx00e04c680002", "ax88179_178a", LinkTransport::wifi},
      {"192.168.1.21", "eth0", "e1000e", LinkTransport::wifi},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumacast::classifyAddress(c.address, c.iface, c.driver), c.expected)
        << c.address << " " << c.iface << " " << c.driver;
  }
}

TEST(NetTest, RankingAndFiltering) {
  std::vector<InterfaceAddress> found = {
      nic("usb0", "10.42.0.1"),      nic("wlan0", "172.20.10.2"),    nic("eth0", "10.0.0.5"),
      nic("docker0", "172.17.0.1"),  nic("Tailscale", "100.64.1.2"), nic("eth1", "169.254.3.4"),
      nic("wlan1", "192.168.1.10"),  nic("eth2", "10.0.0.6"),        nic("DOCKER_gwbridge", "172.18.0.1"),
      nic("vmnet8", "192.168.5.1"),  nic("VMware Network", "192.168.6.1"),
  };
  auto ranked = lumacast::rankAddresses(found);
  std::vector<std::string> order;
  for (const auto& a : ranked) order.push_back(a.address);
  EXPECT_EQ(order, (std::vector<std::string>{"192.168.1.10", "10.0.0.5", "10.0.0.6", "172.20.10.2", "10.42.0.1"}));
  EXPECT_EQ(ranked.front().toString(), "192.168.1.10 (wlan1, wifi)");
  EXPECT_EQ(ranked.back().transport, LinkTransport::usb);
  EXPECT_TRUE(lumacast::rankAddresses({}).empty());
}

// Names decide most rows, and being down is enough by itself to drop an otherwise good wlan0. A
// Docker bridge is "br-" followed by twelve hex digits in either case, so br-3f2a9c81d0e4 goes
// while br-lan and a bare "br-" stay.
TEST(NetTest, LinuxVirtualTunnelAndDownInterfacesAreLeftOut) {
  struct Case {
    InterfaceAddress item;
    bool kept;
  } cases[] = {
      {nic("virbr0", "192.168.122.1"), false},
      {nic("virbr1-nic", "192.168.100.1"), false},
      {nic("br-3f2a9c81d0e4", "172.18.0.1"), false},
      {nic("br-ABCDEF012345", "172.19.0.1"), false},
      {nic("docker0", "172.17.0.1"), false},
      {nic("veth1a2b3c4", "172.17.0.2"), false},
      {nic("vboxnet0", "192.168.56.1"), false},
      {nic("vmnet1", "192.168.57.1"), false},
      {nic("lxcbr0", "10.0.3.1"), false},
      {nic("lxdbr0", "10.10.10.1"), false},
      {nic("podman0", "10.88.0.1"), false},
      {nic("cni0", "10.22.0.1"), false},
      {nic("flannel.1", "10.244.0.0"), false},
      {nic("tun0", "10.8.0.6"), false},
      {nic("wg0", "10.66.0.2"), false},
      {nic("wlan0", "192.168.1.30", false), false},
      {nic("enx0a1b2c3d4e5f", "10.42.0.9", false, "rndis_host"), false},
      // A LAN bridge made by the user, and bridges not named by Docker, stay.
      {nic("br0", "192.168.1.40"), true},
      {nic("br-lan", "10.1.1.2"), true},
      {nic("br-", "10.1.1.3"), true},
      {nic("wlp2s0", "192.168.1.41"), true},
      {nic("enp3s0", "10.0.0.7"), true},
      {nic("enx00e04c680001", "10.0.0.8", true, "r8152"), true},
  };
  std::vector<InterfaceAddress> found;
  for (const auto& c : cases) {
    found.push_back(c.item);
    // Ranked alone first, so a failure points to the row at fault and not to the mix.
    auto alone = lumacast::rankAddresses({c.item});
    EXPECT_EQ(alone.size(), c.kept ? 1u : 0u) << c.item.interfaceName << " up=" << c.item.up;
  }
  // All at once: the kept ones in rank order, libvirt's address nowhere.
  EXPECT_EQ(described(lumacast::rankAddresses(found)),
            (std::vector<std::string>{"192.168.1.40 (br0, wifi)", "192.168.1.41 (wlp2s0, wifi)", "10.1.1.2 (br-lan, wifi)",
                                      "10.1.1.3 (br-, wifi)", "10.0.0.7 (enp3s0, wifi)",
                                      "10.0.0.8 (enx00e04c680001, wifi)"}));
}

TEST(NetTest, PhoneTetheringRanksLastAndLibvirtNeverLeads) {
  struct Case {
    std::vector<InterfaceAddress> found;
    std::vector<std::string> expected;
  } cases[] = {
      // libvirt's 192.168.x address would outrank a 10.x LAN if it were listed.
      {{nic("virbr0", "192.168.122.1"), nic("eth0", "10.0.0.5")}, {"10.0.0.5 (eth0, wifi)"}},
      {{nic("virbr0", "192.168.122.1")}, {}},
      {{nic("enx0a1b2c3d4e5f", "10.42.0.9", true, "rndis_host"), nic("usb0", "192.168.42.129"),
        nic("enx0a1b2c3d4e60", "192.168.82.2", true, "cdc_ncm"), nic("enx00e04c680001", "192.168.1.8", true, "r8152")},
       {"192.168.1.8 (enx00e04c680001, wifi)", "10.42.0.9 (enx0a1b2c3d4e5f, usb)", "192.168.42.129 (usb0, usb)",
        "192.168.82.2 (enx0a1b2c3d4e60, usb)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(described(lumacast::rankAddresses(c.found)), c.expected);
}

TEST(NetTest, MachineAddressesAreUsable) {
  // Whatever this machine has: never loopback or link-local, never a down interface, always ranked.
  const auto found = lumacast::interfaceAddresses();
  auto addresses = testsupport::await(lumacast::localIPv4Addresses());
  for (const auto& a : addresses) {
    // rfind with position 0 tests for a prefix: it returns 0 just when the address starts with
    // that text.
    EXPECT_NE(a.address.rfind("127.", 0), 0u) << a.address;
    EXPECT_NE(a.address.rfind("169.254.", 0), 0u) << a.address;
    // Both address and name must match, since two interfaces may carry the same address.
    auto item = std::find_if(found.begin(), found.end(), [&](const InterfaceAddress& i) {
      return i.address == a.address && i.interfaceName == a.interfaceName;
    });
    // Stops the test here when nothing matched, because the next lines dereference the iterator.
    ASSERT_NE(item, found.end()) << a.toString();
    EXPECT_TRUE(item->up) << a.toString();
    EXPECT_EQ(a.transport, lumacast::classifyAddress(a.address, a.interfaceName, item->driver));
  }
}

// Interfaces made for real in a private network namespace (veth pairs named like the families
// above): the enumeration reads their state and names from the kernel. The test runs itself again
// inside the namespace.
constexpr const char* kInNamespace = "TAVIO_NET_TEST_IN_NAMESPACE";

// Returns the result as well as reporting it, so callers can wrap it in ASSERT_TRUE and stop at
// the first failed setup step. The exit status and code are looked at only once the process has
// finished.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  const bool ok = p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  EXPECT_TRUE(ok) << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                  << p.readAllStandardError().toStdString();
  return ok;
}

TEST(NetTest, RealInterfacesInANetworkNamespace) {
  // Without the variable this is the outer run, which only starts the child and judges its output.
  // The child finds it set and goes on to the real work, which also keeps it from starting another
  // child.
  if (!qEnvironmentVariableIsSet(kInNamespace)) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInNamespace, "1");
    child.setProcessEnvironment(env);
    // One merged stream lets the checks below find both unshare's error text and the child's test
    // report.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--gtest_filter=NetTest.RealInterfacesInANetworkNamespace")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string out = child.readAll().toStdString();
    // Only a refusal by unshare itself skips the test; a failure inside the child falls through
    // and is reported.
    if (child.exitCode() != 0 && out.find("unshare failed") != std::string::npos) {
      GTEST_SKIP() << "no network namespaces here: " << out;
    }
    EXPECT_EQ(child.exitCode(), 0) << out;
    // Exit code 0 is not enough, as a filter that matches no test also gives it. The line counting
    // one passed test proves that the child ran this one.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  // Pairs: an interface's carrier needs its peer up. eth7 is down, so eth8 has no carrier.
  const QString ip = QStringLiteral("ip");
  // The flag concerns end a alone; end b is set up for each pair.
  struct Pair {
    QString a, b, addressA, addressB;
    bool up;
  } pairs[] = {
      {"lan0", "virbr0", "192.168.1.10/24", "192.168.122.1/24", true},
      {"br0", "br-0123456789ab", "10.0.0.5/24", "172.18.0.1/16", true},
      {"wg0", "veth9f8e7d", "10.66.0.2/24", "172.17.0.5/16", true},
      {"eth7", "eth8", "192.168.7.1/24", "10.7.0.8/24", false},
  };
  for (const Pair& p : pairs) {
    ASSERT_TRUE(run(ip, {"link", "add", p.a, "type", "veth", "peer", "name", p.b}));
    ASSERT_TRUE(run(ip, {"addr", "add", p.addressA, "dev", p.a}));
    ASSERT_TRUE(run(ip, {"addr", "add", p.addressB, "dev", p.b}));
    ASSERT_TRUE(run(ip, {"link", "set", p.b, "up"}));
    if (p.up) {
      ASSERT_TRUE(run(ip, {"link", "set", p.a, "up"}));
    }
  }
  const auto found = lumacast::interfaceAddresses();
  // Four pairs make eight entries, so the namespace's own loopback interface must not add a ninth.
  EXPECT_EQ(found.size(), 8u);
  for (const auto& item : found) {
    // veth interfaces have no device behind them.
    EXPECT_EQ(item.driver, "") << item.interfaceName;
    // Up means usable, not just switched on: eth8 was set up by the loop above but has to be
    // reported as down.
    EXPECT_EQ(item.up, item.interfaceName != "eth7" && item.interfaceName != "eth8") << item.interfaceName;
  }
  // From eight interfaces two remain: eth7 and eth8 are out as down, and virbr0, the Docker-style
  // bridge, wg0 and the veth one by name.
  EXPECT_EQ(described(testsupport::await(lumacast::localIPv4Addresses())),
            (std::vector<std::string>{"192.168.1.10 (lan0, wifi)", "10.0.0.5 (br0, wifi)"}));
}

}  // namespace
