/*
 * Pins how DeviceCaps reads and writes JSON: what missing keys give, how odd values are converted
 * or replaced, which inputs throw, and that a full record survives the round trip. Inputs are JSON
 * text parsed on the spot, and reading results are mostly compared as dumped text. The table tests
 * report the failing input, so a new case needs only a new row.
 */
#include "lumacast_protocol/caps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumacast;

namespace {

// Malformed text throws the JSON library's own parse error, not DecodeError, so a typo in a row of
// the error table fails that test instead of passing it.
ordered_json parsed(const char* text) { return ordered_json::parse(text); }

// The member under key, or null when toJson left it out.
ordered_json memberOrNull(const ordered_json& object, const std::string& key) {
  // A default-constructed value is null, so a key written as null and a key left out look the same
  // to the caller.
  return object.contains(key) ? object.at(key) : ordered_json();
}

}  // namespace

TEST(DeviceCapsTest, EmptyObjectGivesTheMissingValues) {
  const DeviceCaps caps = DeviceCaps::fromJson(parsed("{}"));
  // Comparing the whole text also proves that the four optional ranges are left out, which a check
  // key by key could miss.
  EXPECT_EQ(caps.toJson().dump(),
            R"({"lenses":[],"maxResolution":"p720","maxFps":30,"torch":false,"focusPoint":false,)"
            R"("focusLock":false,"manualFocus":false,"exposurePoint":false,"exposureLock":false,)"
            R"("shutter":false,"whiteBalanceLock":false,"codecs":["h264"],"stereoMic":false,)"
            R"("backgroundCapture":false,"screenDim":true,"timeLapse":true})");
  // Ties the reader's fallbacks to the member initialisers of DeviceCaps; changing only one of the
  // two fails here.
  EXPECT_EQ(caps, DeviceCaps{});
}

TEST(DeviceCapsTest, FieldReading) {
  // Unusable values are handled by kind. An unknown or null codec becomes h264 in its place and
  // duplicates stay, so three entries in give three out. A range of the wrong length is dropped,
  // but a reversed one is kept. Flags move off their default only for the exact literal: 1 leaves
  // focusLock false and 0 leaves screenDim true.
  struct Case {
    const char* input;
    const char* expected;  // keys of the result's JSON; null means the key is left out
  } cases[] = {
      {R"({"codecs":["hevc","av1"]})", R"({"codecs":["hevc","h264"]})"},
      {R"({"codecs":["vp8",null,"vp8"]})", R"({"codecs":["vp8","h264","vp8"]})"},
      {R"({"codecs":[]})", R"({"codecs":[]})"},
      {R"({"codecs":null})", R"({"codecs":["h264"]})"},
      {R"({"zoom":[1,10]})", R"({"zoom":[1.0,10.0]})"},
      {R"({"zoom":[10,0.5]})", R"({"zoom":[10.0,0.5]})"},
      {R"({"zoom":[1,5,10]})", R"({"zoom":null})"},
      {R"({"zoom":"wide"})", R"({"zoom":null})"},
      {R"({"exposureBias":[-2,2],"iso":[50,3200],"whiteBalanceKelvin":[2500,7500]})",
       R"({"exposureBias":[-2.0,2.0],"iso":[50.0,3200.0],"whiteBalanceKelvin":[2500.0,7500.0]})"},
      {R"({"maxResolution":"4K"})", R"({"maxResolution":"p2160"})"},
      {R"({"maxResolution":"1080p"})", R"({"maxResolution":"p1080"})"},
      {R"({"maxResolution":"p1440"})", R"({"maxResolution":"p1440"})"},
      {R"({"maxResolution":"8K"})", R"({"maxResolution":"p720"})"},
      {R"({"maxResolution":null})", R"({"maxResolution":"p720"})"},
      {R"({"maxFps":59.94})", R"({"maxFps":59})"},
      {R"({"maxFps":null})", R"({"maxFps":30})"},
      {R"({"torch":true,"focusPoint":true,"shutter":true,"stereoMic":true})",
       R"({"torch":true,"focusPoint":true,"shutter":true,"stereoMic":true})"},
      {R"({"torch":"yes","focusLock":1,"backgroundCapture":null})",
       R"({"torch":false,"focusLock":false,"backgroundCapture":false})"},
      {R"({"screenDim":false,"timeLapse":false})", R"({"screenDim":false,"timeLapse":false})"},
      {R"({"screenDim":0,"timeLapse":null})", R"({"screenDim":true,"timeLapse":true})"},
      {R"({"lenses":null})", R"({"lenses":[]})"},
      {R"({"lenses":[{"id":"0"}]})", R"({"lenses":[{"id":"0","facing":"back","kind":"other"}]})"},
      {R"({"lenses":[{"id":"0","facing":null,"label":null}]})",
       R"({"lenses":[{"id":"0","facing":"back","kind":"other"}]})"},
      {R"({"lenses":[{"label":"Selfie","kind":"ultraWide","facing":"front","id":"1"}]})",
       R"({"lenses":[{"id":"1","facing":"front","kind":"ultraWide","label":"Selfie"}]})"},
      {R"({"lenses":[{"id":"2","kind":"fisheye"},{"id":"3","kind":5,"facing":"external"}]})",
       R"({"lenses":[{"id":"2","facing":"back","kind":"other"},)"
       R"({"id":"3","facing":"external","kind":"other"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const ordered_json actual = DeviceCaps::fromJson(parsed(c.input)).toJson();
    const ordered_json expected = parsed(c.expected);
    // Only the keys a row names are checked. Dumped text tells 1 from 1.0, which the library's own
    // comparison treats as equal, so expected ranges are written with decimals.
    for (const auto& [key, value] : expected.items())
      EXPECT_EQ(memberOrNull(actual, key).dump(), value.dump()) << key;
  }
}

TEST(DeviceCapsTest, ErrorsFailTheWholeRecord) {
  // These mark the limit of the leniency above: a null facing is accepted but a null id is not,
  // and a two-element range with a non-number throws where a three-element one is dropped. One bad
  // lens after a good one still rejects everything.
  const char* cases[] = {
      R"({"lenses":[{"facing":"back"}]})",
      R"({"lenses":[{"id":null}]})",
      R"({"lenses":[{"id":7}]})",
      R"({"lenses":[{"id":"0"},{"id":"1","facing":"side"}]})",
      R"({"lenses":[{"id":"0","facing":1}]})",
      R"({"lenses":[{"id":"0","label":3}]})",
      R"({"lenses":[1]})",
      R"({"lenses":"main"})",
      R"({"maxResolution":1080})",
      R"({"maxFps":"30"})",
      R"({"codecs":"h264"})",
      R"({"codecs":["h264",1]})",
      R"({"zoom":[1,"x"]})",
      R"({"iso":[null,100]})",
      "[]",
      "null",
      R"("caps")",
  };
  for (const char* input : cases)
    EXPECT_THROW(DeviceCaps::fromJson(parsed(input)), DecodeError) << input;
}

TEST(DeviceCapsTest, FullRecordSurvivesJsonRoundTripInKeyOrder) {
  // Every field differs from its default, so one that toJson or fromJson forgets breaks the
  // equality below. A new field needs a non-default value here too, placed in declaration order as
  // designated initialisers require.
  DeviceCaps caps{
      .lenses = {{"0", LensFacing::back, LensKind::main, "Wide"},
                 {"1", LensFacing::front, LensKind::other, std::nullopt},
                 {"2", LensFacing::external, LensKind::tele, "USB"}},
      .maxResolution = VideoResolution::p2160,
      .maxFps = 60,
      .torch = true,
      .zoom = NumRange{0.5, 10.0},
      .focusPoint = true,
      .focusLock = true,
      .manualFocus = true,
      .exposurePoint = true,
      .exposureLock = true,
      .exposureBias = NumRange{-3.0, 3.0},
      .iso = NumRange{32.0, 6400.0},
      .shutter = true,
      .whiteBalanceLock = true,
      .whiteBalanceKelvin = NumRange{2000.0, 8000.0},
      .codecs = {VideoCodec::hevc, VideoCodec::h264, VideoCodec::vp8},
      .stereoMic = true,
      .backgroundCapture = true,
      .screenDim = false,
      .timeLapse = false,
  };
  const ordered_json json = caps.toJson();
  EXPECT_EQ(DeviceCaps::fromJson(json), caps);

  // The round trip cannot notice reordered keys, because the reader finds them by name, so the
  // order is checked separately.
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "lenses", "maxResolution", "maxFps", "torch", "zoom", "focusPoint",
                      "focusLock", "manualFocus", "exposurePoint", "exposureLock", "exposureBias",
                      "iso", "shutter", "whiteBalanceLock", "whiteBalanceKelvin", "codecs",
                      "stereoMic", "backgroundCapture", "screenDim", "timeLapse"}));
  // The lens without a label must omit the key instead of writing null.
  EXPECT_EQ(json["lenses"][1].dump(), R"({"id":"1","facing":"front","kind":"other"})");
}
