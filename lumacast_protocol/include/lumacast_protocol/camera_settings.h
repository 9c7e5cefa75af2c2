// The phone camera's settings as the receiver sees them, their JSON object (the "settings" of a
// state message and the "patch" of a control message) and the enumerations inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/decode_error.h"

namespace lumacast {

using nlohmann::ordered_json;

// Declaration order is the index and the order user interfaces list the values in.
enum class VideoResolution { p360, p480, p720, p1080, p1440, p2160 };
// C++ keywords get a trailing underscore; the wire name stays "auto".
enum class FocusMode { auto_, locked, manual };
enum class ExposureMode { auto_, locked, manual };
enum class WhiteBalanceMode { auto_, locked, manual };
enum class VideoCodec { h264, hevc, vp8 };
enum class StreamProfile { lowLatency, balanced, quality };
enum class AudioSampleRate { low, medium, high };

// Wire names.
std::string_view name(VideoResolution value);
std::string_view name(FocusMode value);
std::string_view name(ExposureMode value);
std::string_view name(WhiteBalanceMode value);
std::string_view name(VideoCodec value);
std::string_view name(StreamProfile value);
std::string_view name(AudioSampleRate value);

// Display labels ("1080p", "HEVC (H.265)", "Best quality", "44.1 kHz").
std::string_view label(VideoResolution value);
std::string_view label(VideoCodec value);
std::string_view label(StreamProfile value);
std::string_view label(AudioSampleRate value);

int width(VideoResolution value);
int height(VideoResolution value);
int hz(AudioSampleRate value);

// The resolution whose wire name or label equals the string exactly; fallback for anything else.
VideoResolution resolutionFromName(const ordered_json& nameOrNull,
                                   VideoResolution fallback = VideoResolution::p720);
// limit when it has fewer pixels than value, else value.
VideoResolution clampTo(VideoResolution value, VideoResolution limit);
// The codec with that wire name, else h264.
VideoCodec codecFromName(const ordered_json& nameOrNull);
// The profile with that wire name, else balanced.
StreamProfile profileFromName(const ordered_json& nameOrNull);
// The rate with that hz, else high.
AudioSampleRate sampleRateFromHz(std::optional<std::int64_t> hz);

// A point in the picture, (0, 0) top left to (1, 1) bottom right. JSON: [x, y].
struct NormPoint {
  double x = 0.0;
  double y = 0.0;

  // A two-element array gives the point clamped to [0, 1]; any other value gives nothing.
  // A non-numeric element throws DecodeError.
  static std::optional<NormPoint> fromJson(const ordered_json& value);
  ordered_json toJson() const;

  friend bool operator==(const NormPoint&, const NormPoint&) = default;
};

// Default-constructed, this is the record a phone slot assumes before any state arrives.
// Nothing is range-checked here: the phone's capabilities bound the values.
struct CameraSettings {
  std::optional<std::string> lensId;
  VideoResolution resolution = VideoResolution::p720;
  int fps = 30;
  bool torch = false;
  double zoom = 1.0;
  FocusMode focusMode = FocusMode::auto_;
  std::optional<NormPoint> focusPoint;
  std::optional<double> focusDistance;
  ExposureMode exposureMode = ExposureMode::auto_;
  std::optional<NormPoint> exposurePoint;
  double exposureBias = 0.0;
  std::optional<double> iso;
  std::optional<double> shutterSeconds;
  WhiteBalanceMode whiteBalanceMode = WhiteBalanceMode::auto_;
  std::optional<double> kelvin;
  VideoCodec codec = VideoCodec::h264;
  StreamProfile profile = StreamProfile::balanced;
  bool landscape = true;
  bool micMuted = false;
  bool stereo = false;
  AudioSampleRate sampleRate = AudioSampleRate::high;
  bool dimScreen = false;
  bool paused = false;

  // This record with every key present in patch (a JSON object) replaced by its parsed value.
  // Reading a full settings object is CameraSettings{}.merge(object). A value of the wrong JSON
  // type for a string or numeric key throws DecodeError.
  CameraSettings merge(const ordered_json& patch) const;
  // All keys in field order, nulls included; sampleRate as its hz.
  ordered_json toJson() const;

  friend bool operator==(const CameraSettings&, const CameraSettings&) = default;
};

}  // namespace lumacast
