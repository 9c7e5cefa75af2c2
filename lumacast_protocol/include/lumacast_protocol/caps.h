// What the phone camera can do, as the phone reports it in hello and state messages: lenses,
// limits, supported controls with their ranges, codecs and phone features.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/decode_error.h"

namespace lumacast {

enum class LensFacing { front, back, external };
enum class LensKind { main, ultraWide, tele, other };

std::string_view name(LensFacing value);
std::string_view name(LensKind value);

// JSON: [min, max]; no order between the two is enforced.
struct NumRange {
  double min = 0.0;
  double max = 0.0;

  // A two-element array gives the range; any other value gives nothing. A non-numeric element
  // throws DecodeError.
  static std::optional<NumRange> fromJson(const ordered_json& value);
  ordered_json toJson() const;

  friend bool operator==(const NumRange&, const NumRange&) = default;
};

struct LensInfo {
  std::string id;  // CameraSettings::lensId names a lens by it
  LensFacing facing = LensFacing::back;
  LensKind kind = LensKind::other;
  std::optional<std::string> label;

  // Throws DecodeError without a string "id" or with a "facing" that names no facing.
  static LensInfo fromJson(const ordered_json& object);
  // "label" only when present.
  ordered_json toJson() const;

  friend bool operator==(const LensInfo&, const LensInfo&) = default;
};

// Default-constructed, every field holds the value a missing key gives.
struct DeviceCaps {
  std::vector<LensInfo> lenses;
  VideoResolution maxResolution = VideoResolution::p720;
  int maxFps = 30;
  bool torch = false;
  std::optional<NumRange> zoom;
  bool focusPoint = false;
  bool focusLock = false;
  bool manualFocus = false;
  bool exposurePoint = false;
  bool exposureLock = false;
  std::optional<NumRange> exposureBias;
  std::optional<NumRange> iso;
  bool shutter = false;
  bool whiteBalanceLock = false;
  std::optional<NumRange> whiteBalanceKelvin;
  std::vector<VideoCodec> codecs{VideoCodec::h264};
  bool stereoMic = false;
  bool backgroundCapture = false;
  bool screenDim = true;
  bool timeLapse = true;

  // Missing keys never fail; type errors and bad lenses throw DecodeError.
  static DeviceCaps fromJson(const ordered_json& object);
  // Keys in field order; the four ranges only when present.
  ordered_json toJson() const;

  friend bool operator==(const DeviceCaps&, const DeviceCaps&) = default;
};

}  // namespace lumacast
