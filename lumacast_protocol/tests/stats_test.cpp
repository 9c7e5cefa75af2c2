/*
 * Checks how raw connection reports become a LinkStats record. StatsReader scans the reports of
 * one poll for inbound video, the codec it refers to and a working candidate pair, then passes the
 * byte count and the clock to a BitrateMeter, which remembers the last sample. Bitrate therefore
 * depends on the order of polls on one reader, so most cases start with a fresh one. The tests
 * move a hand-held clock between polls to make the rates exact.
 */
#include "lumacast_protocol/stats.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumacast;
using nlohmann::json;

namespace {

StatsReport report(std::string id, std::string type, json values) {
  return StatsReport{std::move(id), std::move(type), std::move(values)};
}

// Overwrites "kind", so the result always counts as inbound video whatever the caller passed. The
// id is fixed as well.
StatsReport video(json values) {
  values["kind"] = "video";
  return report("in-v", "inbound-rtp", std::move(values));
}

// A reader on a clock the test moves by hand.
struct ManualReader {
  // Shared so that the lambda can hold its own reference to the clock: the test writes through
  // this pointer and the reader sees the change, even if the struct is copied or moved. It must
  // stay declared before reader, because members are initialised in declaration order and the
  // lambda copies it.
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(5'000'000);
  StatsReader reader{BitrateMeter{}, [clock = now] { return *clock; }};

  LinkStats read(const std::vector<StatsReport>& reports, std::optional<double> signaling = std::nullopt) {
    return reader.read(reports, signaling, LinkTransport::wifi);
  }
};

}  // namespace

TEST(BitrateMeterTest, RateBetweenSuccessiveSamples) {
  // The rate is bytes times 8 over elapsed time: 1,250,000 bytes in one second is 10,000 kbps, and
  // 62,500 bytes in half a second is 1,000. A sample that yields no rate still becomes the new
  // base. In the stalled-clock case the last step gives 0 because 4000 was stored; measured from
  // the first sample it would be 32,000.
  struct Step {
    std::int64_t bytes;
    std::int64_t nowMicros;
    std::optional<double> kbps;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"first sample has no rate", {{1000, 1'000'000, std::nullopt}}},
      {"1.25 MB in one second", {{0, 1'000'000, std::nullopt}, {1'250'000, 2'000'000, 10000.0}}},
      {"half a second", {{500, 0, std::nullopt}, {63'000, 500'000, 1000.0}}},
      {"counter going back restarts",
       {{900'000, 1'000'000, std::nullopt}, {100, 2'000'000, std::nullopt}, {125'100, 3'000'000, 1000.0}}},
      {"clock not advancing", {{0, 7'000, std::nullopt}, {4000, 7'000, std::nullopt}, {4000, 8'000, 0.0}}},
      {"unchanged count is zero", {{4000, 0, std::nullopt}, {4000, 1'000'000, 0.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One meter per case, shared by its steps, since each step is measured against the one before.
    BitrateMeter meter;
    for (const auto& step : c.steps) {
      const auto kbps = meter.sample(step.bytes, step.nowMicros);
      // Stops the case when only one side has a value, so the dereference below is never done on
      // an empty optional.
      ASSERT_EQ(kbps.has_value(), step.kbps.has_value());
      if (kbps) {
        EXPECT_DOUBLE_EQ(*kbps, *step.kbps);
      }
    }
  }
}

TEST(StatsReaderTest, NothingReportedGivesEmptyRecordWithSignalingLatency) {
  ManualReader r;
  // Calls the reader directly because the helper always passes wifi. The rest of the record must
  // equal a default one, so nothing is invented from an empty list.
  const auto stats = r.reader.read({}, 42.5, LinkTransport::usb);
  LinkStats expected;
  expected.latencyMs = 42.5;
  expected.transport = LinkTransport::usb;
  EXPECT_EQ(stats, expected);
  EXPECT_EQ(LinkStats{}.transport, LinkTransport::unknown);
}

TEST(StatsReaderTest, BitRateFromSecondPollOnward) {
  ManualReader r;
  const auto first = r.read({video({{"bytesReceived", 2'000'000}})});
  EXPECT_FALSE(first.bitrateKbps.has_value());
  *r.now += 1'000'000;
  // 1,250,000 more bytes after one second gives 10,000 kbps.
  const auto second = r.read({video({{"bytesReceived", 3'250'000}})});
  ASSERT_TRUE(second.bitrateKbps.has_value());
  EXPECT_DOUBLE_EQ(*second.bitrateKbps, 10000.0);
  // A poll without a byte count has no rate and leaves the meter's sample alone: the next
  // rate spans the whole gap.
  *r.now += 1'000'000;
  EXPECT_FALSE(r.read({video({{"framesPerSecond", 30}})}).bitrateKbps.has_value());
  *r.now += 2'000'000;
  // 375,000 bytes over the three seconds since the second poll is 1,000 kbps. The count arrives as
  // a string here, which is accepted like a number.
  const auto fourth = r.read({video({{"bytesReceived", "3625000"}})});
  ASSERT_TRUE(fourth.bitrateKbps.has_value());
  EXPECT_DOUBLE_EQ(*fourth.bitrateKbps, 1000.0);
  // After a reconnection the counter starts again: no rate for that poll, a rate after it.
  *r.now += 1'000'000;
  // 1000 is below the last count of 3,625,000, so there is no rate, but it becomes the base for
  // the next poll: 125,000 bytes in a second is 1,000 kbps.
  EXPECT_FALSE(r.read({video({{"bytesReceived", 1000}})}).bitrateKbps.has_value());
  *r.now += 1'000'000;
  EXPECT_DOUBLE_EQ(r.read({video({{"bytesReceived", 126'000}})}).bitrateKbps.value_or(-1), 1000.0);
}

TEST(StatsReaderTest, RoundTripFromSucceededPairsNominatedWins) {
  // nominated is taken as JSON so that a case can pass a boolean or the string "true". The round
  // trip is in seconds and the result in milliseconds, so 0.050 reads as 50.
  auto pair = [](const char* id, json nominated, const char* state, double rtt) {
    return report(id, "candidate-pair", {{"nominated", nominated}, {"state", state}, {"currentRoundTripTime", rtt}});
  };
  // Pairs whose state is not "succeeded" are ignored even when nominated. Among the rest, a
  // nominated pair beats a plain one in either order, the last nominated one wins, and without any
  // the first plain one is kept. If no round trip is found, the signaling latency of 99 is used.
  struct Case {
    const char* name;
    std::vector<StatsReport> reports;
    double latencyMs;
  } cases[] = {
      {"nominated after a plain pair", {pair("a", false, "succeeded", 0.030), pair("b", true, "succeeded", 0.050)}, 50},
      {"nominated before a plain pair", {pair("b", true, "succeeded", 0.050), pair("a", false, "succeeded", 0.030)}, 50},
      {"nominated as the string true", {pair("a", false, "succeeded", 0.030), pair("b", "true", "succeeded", 0.050)}, 50},
      {"first plain pair kept", {pair("a", false, "succeeded", 0.030), pair("b", false, "succeeded", 0.070)}, 30},
      {"later nominated replaces nominated", {pair("a", true, "succeeded", 0.030), pair("b", true, "succeeded", 0.020)}, 20},
      {"pairs not succeeded ignored", {pair("a", true, "in-progress", 0.010), pair("b", false, "succeeded", 0.040)}, 40},
      {"no succeeded pair falls back", {pair("a", true, "failed", 0.010), pair("b", true, "waiting", 0.010)}, 99},
      {"no round trip falls back",
       {report("c", "candidate-pair", {{"state", "succeeded"}, {"nominated", true}})}, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualReader r;
    EXPECT_DOUBLE_EQ(r.read(c.reports, 99.0).latencyMs.value_or(-1), c.latencyMs);
  }
  ManualReader r;
  // With neither a usable pair nor a signaling latency, the field stays empty instead of becoming
  // zero.
  EXPECT_FALSE(r.read({pair("a", true, "failed", 0.010)}).latencyMs.has_value());
}

TEST(StatsReaderTest, VideoInboundFieldsAndCodec) {
  ManualReader r;
  // Numbers may come as strings. Whole-number fields are cut, not rounded, so 1280.9 becomes 1280
  // and 7.8 lost packets become 7, while fps keeps its fraction and a jitter of 0.0125 s becomes
  // 12.5 ms.
  const auto stats = r.read({
      report("codec-1", "codec", {{"mimeType", "video/VP9"}}),
      video({{"framesPerSecond", "29.97"},
             {"frameWidth", 1280.9},
             {"frameHeight", "720"},
             {"packetsLost", 7.8},
             {"jitter", 0.0125},
             {"codecId", "codec-1"}}),
  });
  EXPECT_DOUBLE_EQ(stats.fps.value_or(-1), 29.97);
  EXPECT_EQ(stats.width, 1280);
  EXPECT_EQ(stats.height, 720);
  EXPECT_EQ(stats.packetsLost, 7);
  EXPECT_DOUBLE_EQ(stats.jitterMs.value_or(-1), 12.5);
  EXPECT_EQ(stats.codec, "VP9");
  EXPECT_EQ(stats.transport, LinkTransport::wifi);
}

TEST(StatsReaderTest, CodecIsTheMimeTypeAfterTheLastSlash) {
  // A type ending in a slash gives a codec that is present but empty, which differs from the
  // missing codec that a non-string type gives.
  struct Case {
    json mimeType;
    std::optional<std::string> codec;
  } cases[] = {
      {"video/H264", "H264"}, {"H265", "H265"}, {"x/video/AV1", "AV1"}, {"video/", ""}, {42, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mimeType.dump());
    ManualReader r;
    // The codec report follows the video report that names it, the reverse of the order in the
    // previous test, so the lookup must not depend on report order.
    const auto stats = r.read({video({{"codecId", "c"}}), report("c", "codec", {{"mimeType", c.mimeType}})});
    EXPECT_EQ(stats.codec, c.codec);
  }
  ManualReader r;
  EXPECT_EQ(r.read({video({{"codecId", "missing"}})}).codec, std::nullopt);
}

TEST(StatsReaderTest, OnlyVideoInboundReportsCount) {
  // Holds a value for each field checked below but no kind, so the cases differ only in what they
  // add to their own copy.
  const json full = {{"framesPerSecond", 30}, {"frameWidth", 640}, {"frameHeight", 480}, {"packetsLost", 3},
                     {"jitter", 0.002},       {"bytesReceived", 10}, {"codecId", "c"}};
  struct Case {
    const char* name;
    StatsReport report;
    bool counts;
  } cases[] = {
      {"kind video", report("1", "inbound-rtp", [&] { auto v = full; v["kind"] = "video"; return v; }()), true},
      {"mediaType video without kind",
       report("1", "inbound-rtp", [&] { auto v = full; v["mediaType"] = "video"; return v; }()), true},
      {"kind audio wins over mediaType",
       report("1", "inbound-rtp", [&] { auto v = full; v["kind"] = "audio"; v["mediaType"] = "video"; return v; }()),
       false},
      {"kind audio", report("1", "inbound-rtp", [&] { auto v = full; v["kind"] = "audio"; return v; }()), false},
      {"outbound video", report("1", "outbound-rtp", [&] { auto v = full; v["kind"] = "video"; return v; }()), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualReader r;
    // The codec report is there in each case, so a missing codec can only come from the video
    // report not being counted.
    const auto stats = r.read({report("c", "codec", {{"mimeType", "video/VP8"}}), c.report});
    EXPECT_EQ(stats.fps.has_value(), c.counts);
    EXPECT_EQ(stats.width.has_value(), c.counts);
    EXPECT_EQ(stats.jitterMs.has_value(), c.counts);
    EXPECT_EQ(stats.codec.has_value(), c.counts);
    // The lost-packet count is not optional: it is 0 when nothing was counted.
    EXPECT_EQ(stats.packetsLost, c.counts ? 3 : 0);
  }
}

TEST(StatsReaderTest, LaterVideoReportReplacesOnlyWhatItCarries) {
  ManualReader r;
  // Fields merge across video reports: the width is replaced by 1920, while the packet count and
  // frame rate survive because the second report carries no usable value for them. The byte count
  // does not merge this way, as the final check shows. The audio report's 77 bytes must not reach
  // the meter.
  const auto stats = r.read({
      video({{"framesPerSecond", 24}, {"frameWidth", 640}, {"packetsLost", 2}, {"bytesReceived", 10}}),
      report("in-2", "inbound-rtp", {{"kind", "video"}, {"frameWidth", 1920}, {"framesPerSecond", true}}),
      report("in-a", "inbound-rtp", {{"kind", "audio"}, {"bytesReceived", 77}}),
  });
  EXPECT_DOUBLE_EQ(stats.fps.value_or(-1), 24);  // a non-numeric, non-string value is absent
  EXPECT_EQ(stats.width, 1920);
  EXPECT_EQ(stats.packetsLost, 2);
  // The second video report had no byte count, so this poll has none for the meter either:
  // the next poll's rate is still a first sample.
  *r.now += 1'000'000;
  EXPECT_FALSE(r.read({video({{"bytesReceived", 1000}})}).bitrateKbps.has_value());
}

TEST(StatsReaderTest, UnparsableNumberAbortsTheRead) {
  // A string that is not entirely a plain decimal number is an error, whereas a value of another
  // type is just absent. "nan" and "0x1A" are on the list because strtod would accept both.
  for (const char* text : {"fast", "", "12abc", "nan", "0x1A"}) {
    SCOPED_TRACE(text);
    ManualReader r;
    r.read({video({{"bytesReceived", 1000}})});
    *r.now += 1'000'000;
    EXPECT_THROW(r.read({video({{"bytesReceived", 2000}, {"framesPerSecond", text}})}), StatsError);
    // The aborted read took no sample: the meter still measures from the first poll.
    *r.now += 1'000'000;
    // 250,000 bytes over two seconds is 1,000 kbps. Had the failed poll stored its 2000 bytes, the
    // result would be 249,000 bytes over one second, or 1,992. The meter must therefore be updated
    // only after the numbers have been parsed.
    EXPECT_DOUBLE_EQ(r.read({video({{"bytesReceived", 251'000}})}).bitrateKbps.value_or(-1), 1000.0);
  }
  ManualReader r;
  // Spaces around a number are allowed, unlike trailing letters.
  EXPECT_DOUBLE_EQ(r.read({video({{"framesPerSecond", " 12.5 "}})}).fps.value_or(-1), 12.5);
}
