/*
 * Reads typed values out of the loosely typed maps that arrive over the plugin channel. The small
 * getters go through Find and return a fallback or an empty value instead of failing when a key is
 * missing, null or of the wrong type. The Parse functions build on them to fill Bitmap, Overlay
 * and RecordOptions, clamping numbers in 64 bits before they are narrowed.
 */
#include "channel_args.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavio {

namespace {

// Treats a key that holds null like a missing one. The pointer leads into the map, so it is good
// only while the map lives unchanged.
const toolkit::Value* Find(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = map.find(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

}  // namespace

// Accepts integers as they are and doubles cut towards zero, so -2.7 gives -2. For NaN or another
// type it returns false and leaves *out alone.
bool NumberToInt64(const toolkit::Value& value, int64_t* out) {
  if (value.isInt()) {
    *out = value.asInt();
    return true;
  }
  if (!value.isDouble() || std::isnan(value.asDouble())) return false;
  const double d = std::trunc(value.asDouble());
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  // Casting a double outside the int64 range is undefined, so both ends are tested first. The
  // lower test is strict because -2^63 itself fits.
  if (d >= kLimit) {
    *out = std::numeric_limits<int64_t>::max();
  } else if (d < -kLimit) {
    *out = std::numeric_limits<int64_t>::min();
  } else {
    *out = static_cast<int64_t>(d);
  }
  return true;
}

bool NumberInRange(const toolkit::Value& value, double lo, double hi, double* out) {
  // NaN must be refused here: it compares false with both limits, so the clamp would pass it
  // through. Infinities are accepted and end up at lo or hi.
  if (!value.isNumber() || std::isnan(value.asNumber())) return false;
  *out = std::clamp(value.asNumber(), lo, hi);
  return true;
}

// Holds the value at the nearest limit, where a plain cast would wrap: 3000000000 becomes
// 2147483647.
int32_t SaturateToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t GetInt(const toolkit::Map& map, const char* key, int64_t fallback) {
  const toolkit::Value* value = Find(map, key);
  int64_t out = 0;
  return value != nullptr && NumberToInt64(*value, &out) ? out : fallback;
}

bool GetBool(const toolkit::Map& map, const char* key, bool fallback) {
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr) return fallback;
  if (value->isBool()) return value->asBool();
  // Numbers count as flags too, with any value other than 0 as true.
  if (value->isInt()) return value->asInt() != 0;
  if (value->isDouble()) return value->asDouble() != 0.0;
  return fallback;
}

// A missing key and an empty string look the same to the caller.
std::string GetString(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = Find(map, key);
  return value != nullptr && value->isString() ? value->asString() : std::string();
}

std::vector<double> GetDoubles(const toolkit::Map& map, const char* key) {
  std::vector<double> out;
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isList()) return out;
  for (const toolkit::Value& element : value->asList()) {
    // Elements that are not numbers are dropped and later ones move up, so the list 1, "a", 3
    // gives two values.
    if (element.isNumber()) out.push_back(element.asNumber());
  }
  return out;
}

// Returns a pointer into the given map, not a copy, so that map has to outlive its use.
const toolkit::Map* GetMap(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = Find(map, key);
  return value != nullptr && value->isMap() ? &value->asMap() : nullptr;
}

std::vector<uint8_t> GetBytes(const toolkit::Map& map) {
  const toolkit::Value* value = Find(map, "rgba");
  return value != nullptr && value->isBytes() ? value->asBytes() : std::vector<uint8_t>();
}

// The byte count must match exactly, at 4 bytes a pixel: 2 x 2 fits 16 bytes and nothing else.
bool BitmapFits(int64_t width, int64_t height, size_t bytes) {
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  // Both sides are bounded, so the product cannot overflow.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 == bytes;
}

// Gives an empty Bitmap unless bytes and sizes agree. The pixels are copied after that check, so a
// mismatched buffer is never duplicated, and the sides are already small enough for int32.
Bitmap ParseBitmap(const toolkit::Map& map) {
  Bitmap bitmap;
  const toolkit::Value* value = Find(map, "rgba");
  if (value == nullptr || !value->isBytes()) return bitmap;
  const int64_t width = GetInt(map, "width", 0);
  const int64_t height = GetInt(map, "height", 0);
  if (!BitmapFits(width, height, value->asBytes().size())) return bitmap;
  bitmap.rgba = value->asBytes();
  bitmap.width = static_cast<int32_t>(width);
  bitmap.height = static_cast<int32_t>(height);
  return bitmap;
}

Overlay ParseOverlay(const toolkit::Map& map) {
  Overlay overlay;
  Bitmap bitmap = ParseBitmap(map);
  // An accepted bitmap has at least 4 bytes, so empty pixels can stand for a failed parse. The
  // remaining keys are then not read.
  if (bitmap.rgba.empty()) return overlay;
  overlay.rgba = std::move(bitmap.rgba);
  overlay.width = bitmap.width;
  overlay.height = bitmap.height;
  overlay.x = static_cast<int32_t>(std::clamp<int64_t>(GetInt(map, "x", 0), -kMaxOverlayOffset, kMaxOverlayOffset));
  overlay.y = static_cast<int32_t>(std::clamp<int64_t>(GetInt(map, "y", 0), -kMaxOverlayOffset, kMaxOverlayOffset));
  double opacity = 1.0;
  // NumberInRange writes to opacity only on success, so an unusable value leaves it at 1.0, while
  // 1.5 is clamped to 1.
  if (const toolkit::Value* value = map.find("opacity"); value != nullptr) NumberInRange(*value, 0, 1, &opacity);
  overlay.opacity = static_cast<float>(opacity);
  return overlay;
}

RecordOptions ParseRecordOptions(const toolkit::Map& map) {
  RecordOptions options;
  options.path = GetString(map, "path");
  // The size is fixed at 1280 x 720 and not taken from the map. The numbers below fall back to a
  // default when unusable and are clamped otherwise: a bitrate of 0 becomes 1, an fps of 240
  // becomes 120.
  options.width = 1280;
  options.height = 720;
  options.bitrate_kbps = static_cast<int32_t>(std::clamp<int64_t>(GetInt(map, "bitrateKbps", 8000), 1, 1000000));
  // 0 or less: the output rate.
  options.fps = static_cast<int32_t>(std::clamp<int64_t>(GetInt(map, "fps", 0), 0, 120));
  options.audio = GetBool(map, "audio", true);
  options.audio_device = GetString(map, "audioDevice");
  options.timelapse = static_cast<int32_t>(std::clamp<int64_t>(GetInt(map, "timelapse", 1), 1, 3600));
  return options;
}

}  // namespace tavio
