/*
 * Condenses WebRTC statistics reports into one LinkStats. A single pass takes the round trip from
 * succeeded candidate pairs and the picture figures from inbound video, resolving the codec
 * through an index by id built beforehand. Bitrate needs two readings, so the meter keeps the last
 * byte count and time between calls to read.
 */
#include "lumacast_protocol/stats.h"

#include <chrono>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace lumacast {

namespace {

using nlohmann::json;

// A number is taken as is, a string must hold a finite number, anything else is absent.
std::optional<double> number(const json& values, const char* key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  if (found->is_number()) return found->get<double>();
  if (!found->is_string()) return std::nullopt;
  std::string_view text = found->get_ref<const std::string&>();
  const auto first = text.find_first_not_of(" \t\n\r");
  const auto last = text.find_last_not_of(" \t\n\r");
  // Blank text is left untrimmed and then fails to parse, so it throws instead of counting as
  // absent.
  if (first != std::string_view::npos) text = text.substr(first, last - first + 1);
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing end with the end of the text rejects "12abc", and isfinite rejects "inf" and "nan",
  // which from_chars parses.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw StatsError(std::string("statistics value ") + key + " is not a number");
  }
  return value;
}

template <class Int>
Int truncated(double value) {
  constexpr auto lowest = static_cast<double>(std::numeric_limits<Int>::min());
  // For int64 this rounds up to 2^63, one past the maximum, so a value equal to it must not reach
  // the cast.
  constexpr auto highest = static_cast<double>(std::numeric_limits<Int>::max());
  // Written as a negated comparison so that NaN also stops here and gives the minimum.
  if (!(value > lowest)) return std::numeric_limits<Int>::min();
  if (!(value < highest)) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

bool isString(const json& values, const char* key, std::string_view expected) {
  const auto found = values.find(key);
  return found != values.end() && found->is_string() && found->get_ref<const std::string&>() == expected;
}

bool isVideo(const json& values) {
  // A present kind decides alone; mediaType is consulted when kind is absent.
  const char* key = values.contains("kind") ? "kind" : "mediaType";
  return isString(values, key, "video");
}

}  // namespace

std::optional<double> BitrateMeter::sample(std::int64_t bytes, std::int64_t nowMicros) {
  const auto previousBytes = bytes_;
  const auto previousTime = timeMicros_;
  // Stored before the checks, so after a counter reset or a clock that did not advance, this
  // reading is still the baseline for the next.
  bytes_ = bytes;
  timeMicros_ = nowMicros;
  if (!previousBytes || *previousTime >= nowMicros || bytes < *previousBytes) return std::nullopt;
  const double elapsedMs = static_cast<double>(nowMicros - *previousTime) / 1000.0;
  // Bits per millisecond equal kilobits per second: 125000 more bytes over 1000000 microseconds is
  // 1000000 bits in 1000 ms, or 1000.
  return static_cast<double>(bytes - *previousBytes) * 8.0 / elapsedMs;
}

StatsReader::StatsReader(BitrateMeter meter, Clock nowMicros) : meter_(meter), nowMicros_(std::move(nowMicros)) {}

std::int64_t StatsReader::steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

LinkStats StatsReader::read(const std::vector<StatsReport>& reports, std::optional<double> signalingLatencyMs,
                            LinkTransport transport) {
  std::unordered_map<std::string, const StatsReport*> byId;
  // Built first because a codec report may come after the stream that refers to it. The pointers
  // refer into reports, and the first report wins for a duplicate id.
  for (const auto& report : reports) byId.emplace(report.id, &report);

  LinkStats stats;
  std::optional<double> roundTripMs;
  std::optional<std::int64_t> bytes;
  for (const auto& report : reports) {
    const json& values = report.values;
    if (!values.is_object()) continue;
    if (report.type == "candidate-pair") {
      const auto nominatedValue = values.find("nominated");
      const bool nominated = nominatedValue != values.end() &&
                             ((nominatedValue->is_boolean() && nominatedValue->get<bool>()) ||
                              (nominatedValue->is_string() && *nominatedValue == "true"));
      // Pairs in other states are skipped before their round trip is parsed, so a malformed value
      // there does not throw.
      if (!isString(values, "state", "succeeded")) continue;
      const auto rtt = number(values, "currentRoundTripTime");
      // A nominated pair replaces an earlier figure, while another pair only fills a gap. Seconds
      // become milliseconds: 0.025 gives 25.
      if (rtt && (nominated || !roundTripMs)) roundTripMs = *rtt * 1000.0;
    } else if (report.type == "inbound-rtp" && isVideo(values)) {
      if (const auto fps = number(values, "framesPerSecond")) stats.fps = fps;
      if (const auto width = number(values, "frameWidth")) stats.width = truncated<int>(*width);
      if (const auto height = number(values, "frameHeight")) stats.height = truncated<int>(*height);
      if (const auto lost = number(values, "packetsLost")) stats.packetsLost = truncated<std::int64_t>(*lost);
      if (const auto jitter = number(values, "jitter")) stats.jitterMs = *jitter * 1000.0;
      const auto received = number(values, "bytesReceived");
      // Reset even when the count is absent, so the bitrate belongs to the last video report,
      // unlike the fields above, which keep earlier values.
      bytes = received ? std::optional(truncated<std::int64_t>(*received)) : std::nullopt;
      const auto codecId = values.find("codecId");
      if (codecId != values.end() && codecId->is_string()) {
        const auto codec = byId.find(codecId->get<std::string>());
        if (codec != byId.end() && codec->second->values.is_object()) {
          const auto mime = codec->second->values.find("mimeType");
          if (mime != codec->second->values.end() && mime->is_string()) {
            const auto& text = mime->get_ref<const std::string&>();
            // "video/VP8" gives "VP8"; without a slash, npos + 1 wraps to 0 and the whole text is
            // kept.
            stats.codec = text.substr(text.rfind('/') + 1);
          }
        }
      }
    }
  }
  // Without a byte count the meter is not touched, and its older baseline serves the next reading.
  if (bytes) stats.bitrateKbps = meter_.sample(*bytes, nowMicros_());
  stats.latencyMs = roundTripMs ? roundTripMs : signalingLatencyMs;
  stats.transport = transport;
  return stats;
}

}  // namespace lumacast
