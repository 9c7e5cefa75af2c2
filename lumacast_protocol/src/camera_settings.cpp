/*
 * Maps the settings enumerations to their wire names, labels, sizes and rates, and converts whole
 * settings records to and from JSON. Constant tables, ordered like the enumerations, serve both
 * directions: the accessors index them by enumerator, and the readers search them and cast the
 * position found back to an enumerator. CameraSettings::merge applies a patch key by key through
 * those readers, working on a copy, so an error partway leaves the original record as it was.
 * CameraSettings::toJson writes the same keys through the accessors, in a form merge can read
 * back.
 */
#include "lumacast_protocol/camera_settings.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "json_fields.h"

namespace lumacast {

namespace {

using detail::enumIndex;
using detail::valueOrNull;

// Sizes are in pixels with the picture lying landscape, so width is the longer side in every row.
struct ResolutionInfo {
  std::string_view name;
  std::string_view label;
  int width;
  int height;
};

// Rows must follow the declaration order of VideoResolution, because info and resolutionFromName
// both treat the row number as the enumerator. The last two labels break the pattern of the
// others: "1440p" matches neither column and gives the fallback, while "2K" gives p1440.
constexpr std::array<ResolutionInfo, 6> kResolutions{{
    {"p360", "360p", 640, 360},
    {"p480", "480p", 640, 480},
    {"p720", "720p", 1280, 720},
    {"p1080", "1080p", 1920, 1080},
    {"p1440", "2K", 2560, 1440},
    {"p2160", "4K", 3840, 2160},
}};

// The three mode enumerations share their names.
constexpr std::array<std::string_view, 3> kModeNames{"auto", "locked", "manual"};
// In this table and those below, position i belongs to enumerator i, so a new enumerator needs its
// entry at the same place in the name, label and rate arrays.
constexpr std::array<std::string_view, 3> kCodecNames{"h264", "hevc", "vp8"};
constexpr std::array<std::string_view, 3> kCodecLabels{"H.264", "HEVC (H.265)", "VP8"};
constexpr std::array<std::string_view, 3> kProfileNames{"lowLatency", "balanced", "quality"};
constexpr std::array<std::string_view, 3> kProfileLabels{"Low latency", "Balanced",
                                                         "Best quality"};
constexpr std::array<std::string_view, 3> kRateNames{"low", "medium", "high"};
constexpr std::array<std::string_view, 3> kRateLabels{"16 kHz", "44.1 kHz", "48 kHz"};
constexpr std::array<int, 3> kRateHz{16000, 44100, 48000};

// The reference, and the views name and label take from it, stay valid for the whole run because
// the table has static storage.
const ResolutionInfo& info(VideoResolution value) { return kResolutions[enumIndex(value)]; }

// Area ranks resolutions where width alone cannot: p360 and p480 are both 640 wide, but have
// 230400 and 307200 pixels.
std::int64_t pixels(VideoResolution value) {
  return std::int64_t{width(value)} * height(value);
}

// A mode name that matches none keeps the current mode: modes never fail a merge.
template <class Mode>
Mode modeOr(const ordered_json& value, Mode current) {
  auto i = detail::indexOf(kModeNames, value);
  // One cast serves all three mode types because each declares auto_, locked, manual in the order
  // of kModeNames.
  return i ? static_cast<Mode>(*i) : current;
}

// An unset point is written as null, which NormPoint::fromJson turns back into no point.
ordered_json pointOrNull(const std::optional<NormPoint>& point) {
  return point ? point->toJson() : ordered_json(nullptr);
}

}  // namespace

std::string_view name(VideoResolution value) { return info(value).name; }
std::string_view name(FocusMode value) { return kModeNames[enumIndex(value)]; }
std::string_view name(ExposureMode value) { return kModeNames[enumIndex(value)]; }
std::string_view name(WhiteBalanceMode value) { return kModeNames[enumIndex(value)]; }
std::string_view name(VideoCodec value) { return kCodecNames[enumIndex(value)]; }
std::string_view name(StreamProfile value) { return kProfileNames[enumIndex(value)]; }
std::string_view name(AudioSampleRate value) { return kRateNames[enumIndex(value)]; }

std::string_view label(VideoResolution value) { return info(value).label; }
std::string_view label(VideoCodec value) { return kCodecLabels[enumIndex(value)]; }
std::string_view label(StreamProfile value) { return kProfileLabels[enumIndex(value)]; }
std::string_view label(AudioSampleRate value) { return kRateLabels[enumIndex(value)]; }

int width(VideoResolution value) { return info(value).width; }
int height(VideoResolution value) { return info(value).height; }
int hz(AudioSampleRate value) { return kRateHz[enumIndex(value)]; }

VideoResolution resolutionFromName(const ordered_json& nameOrNull, VideoResolution fallback) {
  if (!nameOrNull.is_string()) return fallback;
  // get_ref throws on a type mismatch, so the string test above has to come first. It also avoids
  // copying the text.
  const auto& text = nameOrNull.get_ref<const std::string&>();
  for (std::size_t i = 0; i < kResolutions.size(); ++i)
    if (kResolutions[i].name == text || kResolutions[i].label == text)
      return static_cast<VideoResolution>(i);
  return fallback;
}

VideoResolution clampTo(VideoResolution value, VideoResolution limit) {
  // With value p1080 and limit p720, 921600 is below 2073600 and p720 is returned; with limit
  // p2160 the value stays p1080.
  return pixels(limit) < pixels(value) ? limit : value;
}

VideoCodec codecFromName(const ordered_json& nameOrNull) {
  auto i = detail::indexOf(kCodecNames, nameOrNull);
  return i ? static_cast<VideoCodec>(*i) : VideoCodec::h264;
}

StreamProfile profileFromName(const ordered_json& nameOrNull) {
  auto i = detail::indexOf(kProfileNames, nameOrNull);
  return i ? static_cast<StreamProfile>(*i) : StreamProfile::balanced;
}

AudioSampleRate sampleRateFromHz(std::optional<std::int64_t> rate) {
  // An empty optional compares unequal to every rate, so a missing rate falls through to high.
  // Matching is exact, not nearest: 44100 gives medium, but 22050 gives high.
  for (std::size_t i = 0; i < kRateHz.size(); ++i)
    if (rate == kRateHz[i]) return static_cast<AudioSampleRate>(i);
  return AudioSampleRate::high;
}

std::optional<NormPoint> NormPoint::fromJson(const ordered_json& value) {
  // The size test guards the two element reads below. Coordinates outside the picture are pulled
  // to its edge, so [1.5, -0.2] becomes (1, 0).
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  return NormPoint{std::clamp(detail::toDouble(value[0], "point x"), 0.0, 1.0),
                   std::clamp(detail::toDouble(value[1], "point y"), 0.0, 1.0)};
}

ordered_json NormPoint::toJson() const { return ordered_json::array({x, y}); }

CameraSettings CameraSettings::merge(const ordered_json& patch) const {
  using namespace detail;
  requireObject(patch, "camera settings");
  // Keys missing from the patch keep the values copied here.
  CameraSettings s = *this;
  // pick: the patch's value for key when the patch has the key, null included.
  auto pick = [&patch](const char* key) { return member(patch, key); };

  if (auto v = pick("lensId")) s.lensId = toStringOrNull(*v, "lensId");
  if (auto v = pick("resolution")) {
    requireStringOrNull(*v, "resolution");
    // Passing the current resolution as fallback makes null or an unknown name leave it unchanged,
    // instead of dropping to p720.
    s.resolution = resolutionFromName(*v, s.resolution);
  }
  // Null keeps the current frame rate, as it does for zoom below, since neither field can be
  // empty.
  if (auto v = pick("fps"); v && !v->is_null()) s.fps = toInt(*v, "fps");
  if (auto v = pick("torch")) s.torch = isTrue(*v);
  if (auto v = pick("zoom"); v && !v->is_null()) s.zoom = toDouble(*v, "zoom");
  if (auto v = pick("focusMode")) s.focusMode = modeOr(*v, s.focusMode);
  // Anything but a two-element array clears the point, so a patch removes it by sending null.
  if (auto v = pick("focusPoint")) s.focusPoint = NormPoint::fromJson(*v);
  if (auto v = pick("focusDistance")) s.focusDistance = toDoubleOrNull(*v, "focusDistance");
  if (auto v = pick("exposureMode")) s.exposureMode = modeOr(*v, s.exposureMode);
  if (auto v = pick("exposurePoint")) s.exposurePoint = NormPoint::fromJson(*v);
  // Null resets the bias to 0 rather than keeping the current one, unlike fps and zoom.
  if (auto v = pick("exposureBias"))
    s.exposureBias = toDoubleOrNull(*v, "exposureBias").value_or(0.0);
  if (auto v = pick("iso")) s.iso = toDoubleOrNull(*v, "iso");
  if (auto v = pick("shutterSeconds")) s.shutterSeconds = toDoubleOrNull(*v, "shutterSeconds");
  if (auto v = pick("whiteBalanceMode")) s.whiteBalanceMode = modeOr(*v, s.whiteBalanceMode);
  if (auto v = pick("kelvin")) s.kelvin = toDoubleOrNull(*v, "kelvin");
  if (auto v = pick("codec")) {
    requireStringOrNull(*v, "codec");
    // No current value is passed, so null or an unknown name selects h264 even when the record
    // held hevc. The profile below falls back to balanced in the same way.
    s.codec = codecFromName(*v);
  }
  if (auto v = pick("profile")) {
    requireStringOrNull(*v, "profile");
    s.profile = profileFromName(*v);
  }
  // The test is inverted because landscape defaults to on: only false turns it off, whereas the
  // other flags need true to turn on.
  if (auto v = pick("landscape")) s.landscape = !isFalse(*v);
  if (auto v = pick("micMuted")) s.micMuted = isTrue(*v);
  if (auto v = pick("stereo")) s.stereo = isTrue(*v);
  if (auto v = pick("sampleRate")) {
    // Left empty for null, which sampleRateFromHz turns into high, so null resets the rate rather
    // than keeping it.
    std::optional<std::int64_t> rate;
    if (!v->is_null()) rate = toInt64(*v, "sampleRate");
    s.sampleRate = sampleRateFromHz(rate);
  }
  if (auto v = pick("dimScreen")) s.dimScreen = isTrue(*v);
  if (auto v = pick("paused")) s.paused = isTrue(*v);
  return s;
}

ordered_json CameraSettings::toJson() const {
  // ordered_json keeps insertion order, so the sequence of assignments below is the key order on
  // the wire.
  ordered_json j = ordered_json::object();
  j["lensId"] = valueOrNull(lensId);
  j["resolution"] = name(resolution);
  j["fps"] = fps;
  j["torch"] = torch;
  j["zoom"] = zoom;
  j["focusMode"] = name(focusMode);
  j["focusPoint"] = pointOrNull(focusPoint);
  j["focusDistance"] = valueOrNull(focusDistance);
  j["exposureMode"] = name(exposureMode);
  j["exposurePoint"] = pointOrNull(exposurePoint);
  j["exposureBias"] = exposureBias;
  j["iso"] = valueOrNull(iso);
  j["shutterSeconds"] = valueOrNull(shutterSeconds);
  j["whiteBalanceMode"] = name(whiteBalanceMode);
  j["kelvin"] = valueOrNull(kelvin);
  j["codec"] = name(codec);
  j["profile"] = name(profile);
  j["landscape"] = landscape;
  j["micMuted"] = micMuted;
  j["stereo"] = stereo;
  // Written as a number because merge reads this key as one; the rate's name would be rejected
  // there.
  j["sampleRate"] = hz(sampleRate);
  j["dimScreen"] = dimScreen;
  j["paused"] = paused;
  return j;
}

}  // namespace lumacast
