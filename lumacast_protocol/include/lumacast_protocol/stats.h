// Link statistics: condenses the WebRTC engine's statistics reports into one LinkStats record
// per poll, and turns the cumulative received byte count into a bit rate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/messages.h"

namespace lumacast {

// One phone's link as the interface shows it. Default-constructed, it is the record shown
// before the first report.
struct LinkStats {
  std::optional<double> latencyMs;
  std::optional<double> bitrateKbps;  // received video
  std::optional<double> fps;
  std::optional<int> width;
  std::optional<int> height;
  std::int64_t packetsLost = 0;  // cumulative, as the engine reports it
  std::optional<double> jitterMs;
  LinkTransport transport = LinkTransport::unknown;
  std::optional<std::string> codec;  // the MIME type's part after the last "/"

  friend bool operator==(const LinkStats&, const LinkStats&) = default;
};

// One report of the engine's statistics, keyed with the W3C names ("inbound-rtp", "codec",
// "candidate-pair", ...); values is a JSON object.
struct StatsReport {
  std::string id;
  std::string type;
  nlohmann::json values = nlohmann::json::object();
};

// A report value that should be a number but is a string that does not parse as one.
class StatsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BitrateMeter {
 public:
  // Kilobits per second since the previous sample; nothing for the first sample, a clock that
  // did not advance or a counter that went back (a reconnection restarts it).
  std::optional<double> sample(std::int64_t bytes, std::int64_t nowMicros);

 private:
  std::optional<std::int64_t> bytes_;
  std::optional<std::int64_t> timeMicros_;
};

class StatsReader {
 public:
  using Clock = std::function<std::int64_t()>;  // microseconds, monotonic

  explicit StatsReader(BitrateMeter meter = {}, Clock nowMicros = steadyMicros);

  // Throws StatsError for a numeric value given as an unparsable string; the meter is then
  // left as it was.
  LinkStats read(const std::vector<StatsReport>& reports, std::optional<double> signalingLatencyMs,
                 LinkTransport transport);

  static std::int64_t steadyMicros();

 private:
  BitrateMeter meter_;
  Clock nowMicros_;
};

}  // namespace lumacast
