/*
 * Checks the camera settings record and its enumerations: names, labels, fallbacks, resolution
 * clamping, and how a JSON patch merges into a record. Most tests run a table of cases through one
 * loop, with the failing row shown by a trace or message. Between them they fix the JSON format,
 * including key order, number form and the treatment of null or ill-typed values, so a change to
 * that format has to change these tables too.
 */
#include "lumacast_protocol/camera_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace lumacast;

namespace {

// A malformed literal in a table raises the parser's own exception here, which is not the
// DecodeError that the merge tests look for.
ordered_json J(const char* text) { return ordered_json::parse(text); }

}  // namespace

// Labels follow no single rule (p1440 is "2K" and p2160 is "4K"), so the table spells them out.
// p360 and p480 share the width 640 and differ in height alone.
TEST(CameraSettingsTest, ResolutionTableAndNames) {
  struct Case {
    VideoResolution value;
    const char* name;
    const char* label;
    int width, height;
  } cases[] = {
      {VideoResolution::p360, "p360", "360p", 640, 360},
      {VideoResolution::p480, "p480", "480p", 640, 480},
      {VideoResolution::p720, "p720", "720p", 1280, 720},
      {VideoResolution::p1080, "p1080", "1080p", 1920, 1080},
      {VideoResolution::p1440, "p1440", "2K", 2560, 1440},
      {VideoResolution::p2160, "p2160", "4K", 3840, 2160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(name(c.value), c.name);
    EXPECT_EQ(label(c.value), c.label);
    EXPECT_EQ(width(c.value), c.width);
    EXPECT_EQ(height(c.value), c.height);
    // Both the wire name and the label read back, whatever the fallback.
    EXPECT_EQ(resolutionFromName(c.name, VideoResolution::p360), c.value);
    EXPECT_EQ(resolutionFromName(c.label, VideoResolution::p360), c.value);
  }
}

TEST(CameraSettingsTest, OtherEnumerationNamesAndLabels) {
  // The trailing underscore exists because auto is a C++ keyword; the JSON name goes without it.
  EXPECT_EQ(name(FocusMode::auto_), "auto");
  EXPECT_EQ(name(ExposureMode::locked), "locked");
  EXPECT_EQ(name(WhiteBalanceMode::manual), "manual");

  // Codec labels are display text and do not read back, unlike those of resolutions; the fallback
  // test below covers "Best quality" for profiles in the same way.
  struct Codec {
    VideoCodec value;
    const char* name;
    const char* label;
  } codecs[] = {{VideoCodec::h264, "h264", "H.264"},
                {VideoCodec::hevc, "hevc", "HEVC (H.265)"},
                {VideoCodec::vp8, "vp8", "VP8"}};
  for (const auto& c : codecs) {
    EXPECT_EQ(name(c.value), c.name);
    EXPECT_EQ(label(c.value), c.label);
    EXPECT_EQ(codecFromName(c.name), c.value);
  }

  struct Profile {
    StreamProfile value;
    const char* name;
    const char* label;
  } profiles[] = {{StreamProfile::lowLatency, "lowLatency", "Low latency"},
                  {StreamProfile::balanced, "balanced", "Balanced"},
                  {StreamProfile::quality, "quality", "Best quality"}};
  for (const auto& p : profiles) {
    EXPECT_EQ(name(p.value), p.name);
    EXPECT_EQ(label(p.value), p.label);
    EXPECT_EQ(profileFromName(p.name), p.value);
  }

  // The settings JSON stores this rate in hertz, not by name, so hz and sampleRateFromHz have to
  // undo each other for a record to survive a round trip.
  struct Rate {
    AudioSampleRate value;
    const char* name;
    const char* label;
    int hz;
  } rates[] = {{AudioSampleRate::low, "low", "16 kHz", 16000},
               {AudioSampleRate::medium, "medium", "44.1 kHz", 44100},
               {AudioSampleRate::high, "high", "48 kHz", 48000}};
  for (const auto& r : rates) {
    EXPECT_EQ(name(r.value), r.name);
    EXPECT_EQ(label(r.value), r.label);
    EXPECT_EQ(hz(r.value), r.hz);
    EXPECT_EQ(sampleRateFromHz(r.hz), r.value);
  }
}

// Feeds the same value to three lookups. The resolution lookup returns the fallback passed by the
// caller, while codec and profile fall back to h264 and balanced. Null and numbers fall back here
// as well, although merging a numeric codec throws, as a later test shows.
TEST(CameraSettingsTest, FromNameFallbacks) {
  struct Case {
    ordered_json name;
    VideoResolution resolution;  // with fallback p480
    VideoCodec codec;
    StreamProfile profile;
  } cases[] = {
      {nullptr, VideoResolution::p480, VideoCodec::h264, StreamProfile::balanced},
      {"", VideoResolution::p480, VideoCodec::h264, StreamProfile::balanced},
      {5, VideoResolution::p480, VideoCodec::h264, StreamProfile::balanced},
      // Matching is exact: case and labels of codecs and profiles do not count.
      {"P1080", VideoResolution::p480, VideoCodec::h264, StreamProfile::balanced},
      {"HEVC", VideoResolution::p480, VideoCodec::h264, StreamProfile::balanced},
      {"Best quality", VideoResolution::p480, VideoCodec::h264, StreamProfile::balanced},
      {"hevc", VideoResolution::p480, VideoCodec::hevc, StreamProfile::balanced},
      {"quality", VideoResolution::p480, VideoCodec::h264, StreamProfile::quality},
      {"4K", VideoResolution::p2160, VideoCodec::h264, StreamProfile::balanced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.dump());
    EXPECT_EQ(resolutionFromName(c.name, VideoResolution::p480), c.resolution);
    EXPECT_EQ(codecFromName(c.name), c.codec);
    EXPECT_EQ(profileFromName(c.name), c.profile);
  }
  // "1080" is neither the name "p1080" nor the label "1080p", so it does not match, and with no
  // second argument the fallback is p720.
  EXPECT_EQ(resolutionFromName("1080"), VideoResolution::p720);
  // An unlisted rate gives high instead of the nearest one, and so does an absent rate.
  EXPECT_EQ(sampleRateFromHz(22050), AudioSampleRate::high);
  EXPECT_EQ(sampleRateFromHz(std::nullopt), AudioSampleRate::high);
}

TEST(CameraSettingsTest, ClampToKeepsTheSmallerPixelCount) {
  using R = VideoResolution;
  // The rows place the limit below, above and level with the value. For p480 against p360 the
  // widths are equal, so the pixel counts differ through height: 307200 against 230400.
  struct Case {
    R value, limit, expected;
  } cases[] = {
      {R::p1440, R::p1080, R::p1080}, {R::p720, R::p1080, R::p720},
      {R::p480, R::p360, R::p360},    {R::p360, R::p480, R::p360},
      {R::p2160, R::p2160, R::p2160}, {R::p2160, R::p360, R::p360},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clampTo(c.value, c.limit), c.expected) << name(c.value) << " to " << name(c.limit);
}

TEST(CameraSettingsTest, DefaultRecordJson) {
  // Comparing text and not JSON values fixes key order and number form too: fps is written as 30
  // but zoom as 1.0, and unset optionals appear as null instead of being left out.
  EXPECT_EQ(CameraSettings{}.toJson().dump(),
            R"({"lensId":null,"resolution":"p720","fps":30,"torch":false,"zoom":1.0,)"
            R"("focusMode":"auto","focusPoint":null,"focusDistance":null,"exposureMode":"auto",)"
            R"("exposurePoint":null,"exposureBias":0.0,"iso":null,"shutterSeconds":null,)"
            R"("whiteBalanceMode":"auto","kelvin":null,"codec":"h264","profile":"balanced",)"
            R"("landscape":true,"micMuted":false,"stereo":false,"sampleRate":48000,)"
            R"("dimScreen":false,"paused":false})");
  EXPECT_EQ(CameraSettings{}.merge(J("{}")), CameraSettings{});
}

// Shows that null means different things by field. It leaves zoom, fps and resolution as they
// were, resets exposureBias to 0.0, codec to h264 and sampleRate to 48000, and clears lensId,
// kelvin and focusPoint. Unknown names differ as well: focusMode and resolution keep the base
// value, but codec and profile go back to their defaults.
TEST(CameraSettingsTest, MergeReplacesOnlyThePatchedKeys) {
  // Some rows turn on conversion. fps truncates toward zero, so -7.9 gives -7, and 1e300 clamps to
  // 2147483647. The point [1.4,-0.2] is clamped to [1.0,0.0], while one with a single coordinate
  // becomes null. Flags need the literal true, except landscape, which stays true for anything but
  // the literal false.
  struct Case {
    const char* base;      // merged into the default record first
    const char* patch;
    const char* expected;  // keys of the result's JSON that differ from the base's
  } cases[] = {
      {"{}", "{}", "{}"},
      {"{}", R"({"bogus":1})", "{}"},
      {R"({"zoom":2.5})", R"({"zoom":null})", "{}"},
      {"{}", R"({"zoom":3})", R"({"zoom":3.0})"},
      {R"({"exposureBias":-1.5})", R"({"exposureBias":null})", R"({"exposureBias":0.0})"},
      {R"({"focusPoint":[0.2,0.3]})", R"({"focusPoint":null})", R"({"focusPoint":null})"},
      {R"({"focusPoint":[0.2,0.3]})", R"({"focusPoint":"centre"})", R"({"focusPoint":null})"},
      {"{}", R"({"focusPoint":[1.4,-0.2]})", R"({"focusPoint":[1.0,0.0]})"},
      {R"({"focusPoint":[0.2,0.3]})", R"({"focusPoint":[0.5]})", R"({"focusPoint":null})"},
      {"{}", R"({"exposurePoint":[0.25,0.75]})", R"({"exposurePoint":[0.25,0.75]})"},
      {R"({"codec":"hevc"})", R"({"codec":"av1"})", R"({"codec":"h264"})"},
      {R"({"codec":"hevc"})", R"({"codec":null})", R"({"codec":"h264"})"},
      {"{}", R"({"codec":"vp8"})", R"({"codec":"vp8"})"},
      {R"({"profile":"quality"})", R"({"profile":"fast"})", R"({"profile":"balanced"})"},
      {R"({"focusMode":"manual"})", R"({"focusMode":"continuous"})", "{}"},
      {R"({"focusMode":"manual"})", R"({"focusMode":3})", "{}"},
      {"{}", R"({"exposureMode":"locked","whiteBalanceMode":"manual"})",
       R"({"exposureMode":"locked","whiteBalanceMode":"manual"})"},
      {"{}", R"({"resolution":"1080p"})", R"({"resolution":"p1080"})"},
      {"{}", R"({"resolution":"p1080"})", R"({"resolution":"p1080"})"},
      {R"({"resolution":"p480"})", R"({"resolution":"1080"})", "{}"},
      {R"({"resolution":"p480"})", R"({"resolution":null})", "{}"},
      {"{}", R"({"sampleRate":44100})", R"({"sampleRate":44100})"},
      {"{}", R"({"sampleRate":44100.9})", R"({"sampleRate":44100})"},
      {R"({"sampleRate":16000})", R"({"sampleRate":22050})", R"({"sampleRate":48000})"},
      {R"({"sampleRate":16000})", R"({"sampleRate":null})", R"({"sampleRate":48000})"},
      {R"({"landscape":false})", R"({"landscape":"no"})", R"({"landscape":true})"},
      {"{}", R"({"landscape":false})", R"({"landscape":false})"},
      {R"({"torch":true})", R"({"torch":"true"})", R"({"torch":false})"},
      {"{}", R"({"torch":true,"micMuted":true,"stereo":true,"dimScreen":true,"paused":true})",
       R"({"torch":true,"micMuted":true,"stereo":true,"dimScreen":true,"paused":true})"},
      {R"({"micMuted":true})", R"({"micMuted":1})", R"({"micMuted":false})"},
      {"{}", R"({"fps":29.97})", R"({"fps":29})"},
      {"{}", R"({"fps":-7.9})", R"({"fps":-7})"},
      {"{}", R"({"fps":1e300})", R"({"fps":2147483647})"},
      {R"({"fps":60})", R"({"fps":null})", "{}"},
      {"{}", R"({"lensId":"wide"})", R"({"lensId":"wide"})"},
      {R"({"lensId":"wide"})", R"({"lensId":null})", R"({"lensId":null})"},
      {R"({"kelvin":5000})", R"({"kelvin":null})", R"({"kelvin":null})"},
      {"{}", R"({"iso":400,"shutterSeconds":0.01,"focusDistance":0.3,"kelvin":6500})",
       R"({"iso":400.0,"shutterSeconds":0.01,"focusDistance":0.3,"kelvin":6500.0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.patch);
    // The base goes through merge as well, so a row can start from a non-default value such as a
    // zoom of 2.5, which a patch that changes nothing must preserve.
    const CameraSettings base = CameraSettings{}.merge(J(c.base));
    ordered_json expected = base.toJson();
    const ordered_json changed = J(c.expected);
    // Assigning to a key that already exists keeps its position in ordered_json, so the expected
    // text has the same key order as the base.
    for (const auto& [key, value] : changed.items()) expected[key] = value;
    // The dumps are compared because JSON equality treats 3 and 3.0 as equal, which would hide a
    // change in how a number is written.
    EXPECT_EQ(base.merge(J(c.patch)).toJson().dump(), expected.dump());
  }
}

// A wrong JSON type is an error, in contrast to an unknown name or null. One row pairs a valid
// torch with a bad fps to show that the valid part does not rescue the patch, and the last four
// patches are not objects at all.
TEST(CameraSettingsTest, MergeTypeErrorsFailTheWholeMerge) {
  // A numeric resolution, codec or profile throws here, whereas a numeric focusMode is ignored in
  // the test above. Points fail when a coordinate is not a number; a wrong length or a non-array
  // clears the point instead.
  const char* cases[] = {
      R"({"fps":"30"})",       R"({"zoom":"2"})",          R"({"zoom":true})",
      R"({"lensId":5})",       R"({"resolution":1080})",   R"({"codec":1})",
      R"({"profile":true})",   R"({"sampleRate":"44100"})", R"({"exposureBias":"x"})",
      R"({"iso":[1]})",        R"({"kelvin":{}})",         R"({"focusDistance":true})",
      R"({"shutterSeconds":"1/60"})", R"({"focusPoint":[0.5,"a"]})",
      R"({"exposurePoint":[null,0.5]})", R"({"torch":true,"fps":"60"})",
      "[]", "null", "5", R"("fps")",
  };
  for (const char* patch : cases)
    EXPECT_THROW(CameraSettings{}.merge(J(patch)), DecodeError) << patch;
}

TEST(CameraSettingsTest, FullRecordSurvivesJsonRoundTrip) {
  // Every field is set to something other than its default, so a field that toJson or merge forgot
  // would come back as the default and break the equality. Designated initializers must follow the
  // declaration order of the struct.
  CameraSettings s{
      .lensId = "back-tele",
      .resolution = VideoResolution::p2160,
      .fps = 60,
      .torch = true,
      .zoom = 2.75,
      .focusMode = FocusMode::manual,
      .focusPoint = NormPoint{0.125, 0.875},
      .focusDistance = 0.42,
      .exposureMode = ExposureMode::locked,
      .exposurePoint = NormPoint{1.0, 0.0},
      .exposureBias = -1.3,
      .iso = 800.0,
      .shutterSeconds = 1.0 / 120,
      .whiteBalanceMode = WhiteBalanceMode::manual,
      .kelvin = 4300.5,
      .codec = VideoCodec::vp8,
      .profile = StreamProfile::lowLatency,
      .landscape = false,
      .micMuted = true,
      .stereo = true,
      .sampleRate = AudioSampleRate::low,
      .dimScreen = true,
      .paused = true,
  };
  // The JSON value is passed on without being turned into text, so doubles such as 1.0 / 120 must
  // come back exactly equal.
  EXPECT_EQ(CameraSettings{}.merge(s.toJson()), s);
  // A full object replaces every field, whatever the record it is merged into.
  EXPECT_EQ(s.merge(CameraSettings{}.toJson()), CameraSettings{});
  // Guards the key count: a field added to the JSON fails here until the number is raised, which
  // is the moment to give it a non-default value in the record above.
  EXPECT_EQ(s.toJson().size(), 23u);
}
