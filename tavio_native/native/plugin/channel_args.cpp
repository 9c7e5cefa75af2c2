#include "channel_args.h"

#include <cmath>
#include <limits>

namespace tavio {

namespace {

const toolkit::Value* Find(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = map.find(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

}  // namespace

bool NumberToInt64(const toolkit::Value& value, int64_t* out) {
  if (value.isInt()) {
    *out = value.asInt();
    return true;
  }
  if (!value.isDouble() || std::isnan(value.asDouble())) return false;
  const double d = std::trunc(value.asDouble());
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (d >= kLimit) {
    *out = std::numeric_limits<int64_t>::max();
  } else if (d < -kLimit) {
    *out = std::numeric_limits<int64_t>::min();
  } else {
    *out = static_cast<int64_t>(d);
  }
  return true;
}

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
  if (value->isInt()) return value->asInt() != 0;
  if (value->isDouble()) return value->asDouble() != 0.0;
  return fallback;
}

std::string GetString(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = Find(map, key);
  return value != nullptr && value->isString() ? value->asString() : std::string();
}

std::vector<double> GetDoubles(const toolkit::Map& map, const char* key) {
  std::vector<double> out;
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isList()) return out;
  for (const toolkit::Value& element : value->asList()) {
    if (element.isNumber()) out.push_back(element.asNumber());
  }
  return out;
}

const toolkit::Map* GetMap(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = Find(map, key);
  return value != nullptr && value->isMap() ? &value->asMap() : nullptr;
}

std::vector<uint8_t> GetBytes(const toolkit::Map& map) {
  const toolkit::Value* value = Find(map, "rgba");
  return value != nullptr && value->isBytes() ? value->asBytes() : std::vector<uint8_t>();
}

Overlay ParseOverlay(const toolkit::Map& map) {
  Overlay overlay;
  std::vector<uint8_t> rgba = GetBytes(map);
  if (rgba.empty()) return overlay;
  const int32_t width = SaturateToInt32(GetInt(map, "width", 0));
  const int32_t height = SaturateToInt32(GetInt(map, "height", 0));
  // A negative size needs no bytes; such an overlay is kept and simply draws nothing.
  const int64_t needed = static_cast<int64_t>(width) * height * 4;
  if (static_cast<int64_t>(rgba.size()) < needed) return overlay;
  overlay.rgba = std::move(rgba);
  overlay.width = width;
  overlay.height = height;
  overlay.x = SaturateToInt32(GetInt(map, "x", 0));
  overlay.y = SaturateToInt32(GetInt(map, "y", 0));
  const toolkit::Value* opacity = map.find("opacity");
  overlay.opacity = opacity != nullptr && opacity->isNumber() ? static_cast<float>(opacity->asNumber()) : 1.0f;
  return overlay;
}

}  // namespace tavio
