// A phone on USB: it reaches the receiver at 127.0.0.1, as adb's forwarded ports make a real phone
// do, so its session is classified usb. With UDP dropped its media comes over ICE-TCP through the
// relay port next to the signalling port; with that port dropped instead it comes over UDP.
#include <memory>
#include <string>

#include "dropped_traffic.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

using receivertest::ReceiverHarness;
const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

struct Path {
  std::string name;
  bool overTcp;  // UDP is dropped, else the relay port is
};

class ReceiverUsbTest : public ReceiverHarness, public ::testing::WithParamInterface<Path> {};

TEST_P(ReceiverUsbTest, PhoneOnUsbReachesThePipeline) {
  const Path& path = GetParam();
  const int relayPort = controller()->phones().iceTcpRelay().port();
  ASSERT_EQ(relayPort, controller()->phones().port() + 1);
  DroppedTraffic dropped(path.overTcp ? QStringLiteral("meta l4proto udp")
                                      : QStringLiteral("tcp dport %1").arg(relayPort));
  ASSERT_TRUE(dropped.active());

  phone("usb-" + path.name);
  ASSERT_TRUE(waitUntil([&] { return controller()->phones().active() != nullptr; }, 30s));
  const auto slot = controller()->phones().active();
  EXPECT_EQ(slot->session().transport(), lumacast::LinkTransport::usb);
  ASSERT_TRUE(showing(slot, 120s));

  if (path.overTcp) {
    // The media came through the relay (the only TCP port offered), and the rule did meet UDP.
    EXPECT_GE(controller()->phones().iceTcpRelay().relayed(), 1);
    EXPECT_GT(dropped.packets(), 0);
  } else {
    EXPECT_EQ(controller()->phones().iceTcpRelay().relayed(), 0);
  }
  // The link carries the camera's full size once the sender has ramped up, not just a first frame.
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto stats = nativeStats();
        return stats.inFps() > 0 && stats.sourceWidth() == 1280 && stats.sourceHeight() == 720;
      },
      120s))
      << nativeStats().sourceWidth() << "x" << nativeStats().sourceHeight();
}

INSTANTIATE_TEST_SUITE_P(Paths, ReceiverUsbTest,
                         ::testing::Values(Path{"tcp", true}, Path{"udp", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
