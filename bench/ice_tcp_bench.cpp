// Media over ICE-TCP through the relay port against ICE over UDP, on loopback: headless Chromium
// sends its fake camera's 1280 x 720 at 30 fps to a receiver peer (session classified usb, as a
// phone on USB is), with the other transport dropped by an nftables rule. After the sender's
// ramp-up it measures, over a window, the frames per second that reach the frame sink, the
// sender's target and actual bit rates and the round trip of the candidate pair in use (its ICE
// consent checks). A third path, ICE-TCP straight to the agent's own port without the relay, tells
// the relay's share. Prints each path's figures and the TCP/UDP and relay/direct ratios. Run by
// bench/ice_tcp_bench.sh.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chromium_phone.h"
#include "dropped_traffic.h"
#include "event_loop.h"
#include "lumacast_webrtc/ice_tcp.h"
#include "lumacast_webrtc/ice_tcp_relay.h"
#include "whole_link.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::waitUntil;

namespace {

struct Figures {
  double fps = 0;               // frames reaching the frame sink per second
  double targetKbps = 0;        // the sender's encoder target, mean over the window
  double sentKbps = 0;          // what the sender put on the wire
  double receivedKbps = 0;      // the receiver's inbound rate, mean over the window
  double roundTripMs = 0;       // the candidate pair's round trip, mean over the window
  std::string protocol;         // of the pair in use at the end
  double rampUpSeconds = 0;     // from the first frame to the full size
};

// Runs the event loop for a while without spinning: the machine's cores belong to the link.
void runFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

enum class Path { relayedTcp, directTcp, udp };

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::optional<Figures> measure(Path path, std::chrono::seconds window) {
  IceTcpRelay relay;
  ReceiverPeer::Options peerOptions;
  if (path != Path::directTcp) peerOptions.iceTcpRelay = &relay;
  testsupport::WholeLink link("r-bench", "Bench", peerOptions);
  const int port = testsupport::await(link.server.start());
  if (!relay.listen(iceTcpPort(port))) return std::nullopt;
  DroppedTraffic dropped(path == Path::udp ? QStringLiteral("tcp dport %1").arg(relay.port())
                                           : QStringLiteral("meta l4proto udp"));
  if (!dropped.active()) {
    std::fprintf(stderr, "nft rule failed (root and nftables needed)\n");
    return std::nullopt;
  }

  ChromiumPhoneOptions phoneOptions;
  phoneOptions.codec = "VP8";
  phoneOptions.reportStats = true;
  ChromiumPhone phone(port, phoneOptions);
  if (!waitUntil([&] { return link.peer && link.peer->remoteStream(); }, 60s)) return std::nullopt;
  auto frames = std::make_unique<testsupport::ShownFrames>(link.engine, link.peer->remoteStream());

  Figures figures;
  waitUntil([&] { return frames->seen() > 0; }, 60s);
  QElapsedTimer ramp;
  ramp.start();
  waitUntil([&] { return frames->reached(1280, 720); }, 90s);
  figures.rampUpSeconds = static_cast<double>(ramp.elapsed()) / 1000.0;
  // Past the resolution step the encoder still raises its rate for a while.
  runFor(10s);

  link.reports.clear();
  std::vector<double> received;
  const int framesBefore = frames->seen();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < std::chrono::milliseconds(window).count()) {
    runFor(1s);
    if (const auto rate = link.peer->linkStats().bitrateKbps) received.push_back(*rate);
  }
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  figures.fps = static_cast<double>(frames->seen() - framesBefore) / seconds;
  figures.receivedKbps = mean(received);
  const std::vector<json> outbound = link.reported("outbound");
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
  frames.reset();
  testsupport::await(link.peer->close());
  testsupport::await(link.server.stop());
  return figures;
}

void print(const char* path, const Figures& f) {
  std::printf("%-10s fps %.2f  target %.0f kbit/s  sent %.0f kbit/s  received %.0f kbit/s  round trip %.2f ms  "
              "ramp-up %.1f s  pair %s\n",
              path, f.fps, f.targetKbps, f.sentKbps, f.receivedKbps, f.roundTripMs, f.rampUpSeconds, f.protocol.c_str());
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

void printRatios(const char* what, const std::vector<Figures>& a, const std::vector<Figures>& b) {
  auto meanOf = [](const std::vector<Figures>& all, double Figures::*field) {
    std::vector<double> values;
    for (const auto& f : all) values.push_back(f.*field);
    return mean(values);
  };
  std::printf("%s: fps %.3f  target bit rate %.3f  sent bit rate %.3f  received bit rate %.3f  round trip %.3f  "
              "ramp-up %.3f\n",
              what, ratio(meanOf(a, &Figures::fps), meanOf(b, &Figures::fps)),
              ratio(meanOf(a, &Figures::targetKbps), meanOf(b, &Figures::targetKbps)),
              ratio(meanOf(a, &Figures::sentKbps), meanOf(b, &Figures::sentKbps)),
              ratio(meanOf(a, &Figures::receivedKbps), meanOf(b, &Figures::receivedKbps)),
              ratio(meanOf(a, &Figures::roundTripMs), meanOf(b, &Figures::roundTripMs)),
              ratio(meanOf(a, &Figures::rampUpSeconds), meanOf(b, &Figures::rampUpSeconds)));
}

}  // namespace

// Usage: ice_tcp_bench [RUNS (default 1)] [WINDOW_SECONDS (default 20)]
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  const auto window = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 20);
  struct Measured {
    Path path;
    const char* name;
    std::vector<Figures> figures;
  };
  std::vector<Measured> paths = {{Path::relayedTcp, "TCP relay", {}}, {Path::directTcp, "TCP direct", {}},
                                 {Path::udp, "UDP", {}}};
  for (int run = 0; run < runs; ++run) {
    for (auto& measured : paths) {
      const auto figures = measure(measured.path, window);
      if (!figures) {
        std::fprintf(stderr, "run %d over %s failed\n", run + 1, measured.name);
        return 1;
      }
      print(measured.name, *figures);
      measured.figures.push_back(*figures);
    }
  }
  std::printf("over %d run(s)\n", runs);
  printRatios("TCP (relay) / UDP", paths[0].figures, paths[2].figures);
  printRatios("TCP relay / TCP direct", paths[0].figures, paths[1].figures);
  return 0;
}
