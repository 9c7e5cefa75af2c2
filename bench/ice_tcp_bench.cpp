// Media over ICE-TCP through the relay port against ICE over UDP, on loopback: headless Chromium
// sends its fake camera's 1280 x 720 at 30 fps to a receiver peer (session classified usb, as a
// phone on USB is), with the other transport dropped by an nftables rule. After the sender's
// ramp-up it measures, over a window, the frames per second that reach the frame sink, the
// sender's target and actual bit rates and the round trip of the candidate pair in use, and prints
// each figure for both paths and as a TCP/UDP ratio. Run by bench/ice_tcp_bench.sh.
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chromium_phone.h"
#include "dropped_traffic.h"
#include "event_loop.h"
#include "lumacast_engine/gst_engine.h"
#include "lumacast_webrtc/ice_tcp.h"
#include "lumacast_webrtc/ice_tcp_relay.h"
#include "lumacast_webrtc/receiver_peer.h"
#include "lumacast_webrtc/signaling_server.h"
#include "toolkit/frame_tap.h"
#include "toolkit/qt_texture_registry.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::pump;
using testsupport::waitUntil;

namespace {

struct Frames {
  std::mutex mutex;
  long count = 0;
  int width = 0;
  int height = 0;

  static void sink(void* context, int64_t, const uint8_t*, int32_t width, int32_t height, int32_t, int32_t) {
    auto* frames = static_cast<Frames*>(context);
    std::lock_guard lock(frames->mutex);
    ++frames->count;
    frames->width = width;
    frames->height = height;
  }
  long seen() {
    std::lock_guard lock(mutex);
    return count;
  }
  bool fullSize() {
    std::lock_guard lock(mutex);
    return width == 1280 && height == 720;
  }
};

struct Figures {
  double fps = 0;               // frames reaching the frame sink per second
  double targetKbps = 0;        // the sender's encoder target, mean over the window
  double sentKbps = 0;          // what the sender put on the wire
  double receivedKbps = 0;      // the receiver's inbound rate, mean over the window
  double roundTripMs = 0;       // the candidate pair's round trip, mean over the window
  std::string protocol;         // of the pair in use at the end
  double rampUpSeconds = 0;     // from the first frame to the full size
};

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::optional<Figures> measure(bool overTcp, std::chrono::seconds window) {
  GstEngine::Options engineOptions;
  engineOptions.localIpAddresses = {"127.0.0.1"};
  GstEngine engine(engineOptions);
  SignalingServer server([](const HelloMessage&) { return SignalingServer::Admission::trusted; },
                         [](const HelloMessage&) { return json::object(); }, "r-bench", "Bench");
  IceTcpRelay relay;
  std::unique_ptr<ReceiverPeer> peer;
  std::vector<json> outbound;
  QObject::connect(&server, &SignalingServer::onSession, &server, [&](std::shared_ptr<SenderSession> session) {
    ReceiverPeer::Options options;
    options.iceTcpRelay = &relay;
    peer = std::make_unique<ReceiverPeer>(session, engine, options);
    QObject::connect(peer.get(), &ReceiverPeer::messages, peer.get(), [&](const TavioMessage& message) {
      const auto* unknown = std::get_if<UnknownMessage>(&message);
      if (unknown && unknown->object.value("what", "") == "outbound") outbound.push_back(unknown->object["data"]);
    });
  });
  const int port = testsupport::await(server.start());
  if (!relay.listen(iceTcpPort(port))) return std::nullopt;
  DroppedTraffic dropped(overTcp ? QStringLiteral("meta l4proto udp") : QStringLiteral("tcp dport %1").arg(relay.port()));
  if (!dropped.active()) {
    std::fprintf(stderr, "nft rule failed (root and nftables needed)\n");
    return std::nullopt;
  }

  ChromiumPhoneOptions phoneOptions;
  phoneOptions.codec = "VP8";
  phoneOptions.reportStats = true;
  ChromiumPhone phone(port, phoneOptions);
  if (!waitUntil([&] { return peer && peer->remoteStream(); }, 60s)) return std::nullopt;
  toolkit::QtTextureRegistry registry;
  auto renderer = engine.createVideoRenderer(registry);
  const std::int64_t textureId = renderer->initialize();
  Frames frames;
  TavioSetFrameSink(textureId, &Frames::sink, &frames);
  renderer->setSource(peer->remoteStream());

  Figures figures;
  waitUntil([&] { return frames.seen() > 0; }, 60s);
  QElapsedTimer ramp;
  ramp.start();
  waitUntil([&] { return frames.fullSize(); }, 90s);
  figures.rampUpSeconds = static_cast<double>(ramp.elapsed()) / 1000.0;
  // Past the resolution step the encoder still raises its rate for a while.
  pump(10s);

  outbound.clear();
  std::vector<double> received;
  const long framesBefore = frames.seen();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < std::chrono::milliseconds(window).count()) {
    pump(1s);
    if (const auto rate = peer->linkStats().bitrateKbps) received.push_back(*rate);
  }
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  figures.fps = static_cast<double>(frames.seen() - framesBefore) / seconds;
  figures.receivedKbps = mean(received);
  std::vector<double> target, roundTrip;
  for (const auto& report : outbound) {
    target.push_back(report.value("targetBitrate", 0.0) / 1000.0);
    if (report.contains("roundTripTime")) roundTrip.push_back(report["roundTripTime"].get<double>() * 1000.0);
  }
  figures.targetKbps = mean(target);
  figures.roundTripMs = mean(roundTrip);
  if (outbound.size() >= 2) {
    const double bytes = outbound.back().value("bytesSent", 0.0) - outbound.front().value("bytesSent", 0.0);
    figures.sentKbps = bytes * 8.0 / 1000.0 / static_cast<double>(outbound.size() - 1);
    figures.protocol = outbound.back().value("protocol", "");
  }
  TavioSetFrameSink(textureId, nullptr, nullptr);
  renderer->dispose();
  testsupport::await(peer->close());
  testsupport::await(server.stop());
  return figures;
}

void print(const char* path, const Figures& f) {
  std::printf("%-4s fps %.2f  target %.0f kbit/s  sent %.0f kbit/s  received %.0f kbit/s  round trip %.2f ms  "
              "ramp-up %.1f s  pair %s\n",
              path, f.fps, f.targetKbps, f.sentKbps, f.receivedKbps, f.roundTripMs, f.rampUpSeconds, f.protocol.c_str());
}

double ratio(double tcp, double udp) { return udp > 0 ? tcp / udp : 0; }

}  // namespace

// Usage: ice_tcp_bench [RUNS (default 1)] [WINDOW_SECONDS (default 20)]
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  const auto window = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 20);
  std::vector<Figures> tcp, udp;
  for (int run = 0; run < runs; ++run) {
    for (const bool overTcp : {true, false}) {
      const auto figures = measure(overTcp, window);
      if (!figures) {
        std::fprintf(stderr, "run %d over %s failed\n", run + 1, overTcp ? "TCP" : "UDP");
        return 1;
      }
      print(overTcp ? "TCP" : "UDP", *figures);
      (overTcp ? tcp : udp).push_back(*figures);
    }
  }
  auto meanOf = [](const std::vector<Figures>& all, double Figures::*field) {
    std::vector<double> values;
    for (const auto& f : all) values.push_back(f.*field);
    return mean(values);
  };
  std::printf("TCP/UDP ratios over %d run(s): fps %.3f  target bit rate %.3f  sent bit rate %.3f  "
              "received bit rate %.3f  round trip %.3f  ramp-up %.3f\n",
              runs, ratio(meanOf(tcp, &Figures::fps), meanOf(udp, &Figures::fps)),
              ratio(meanOf(tcp, &Figures::targetKbps), meanOf(udp, &Figures::targetKbps)),
              ratio(meanOf(tcp, &Figures::sentKbps), meanOf(udp, &Figures::sentKbps)),
              ratio(meanOf(tcp, &Figures::receivedKbps), meanOf(udp, &Figures::receivedKbps)),
              ratio(meanOf(tcp, &Figures::roundTripMs), meanOf(udp, &Figures::roundTripMs)),
              ratio(meanOf(tcp, &Figures::rampUpSeconds), meanOf(udp, &Figures::rampUpSeconds)));
  return 0;
}
