/*
 * Turns single JSON values into C++ types for the protocol decoders and throws a DecodeError when
 * the type is wrong. Lookup and conversion are separate steps: member finds the value, and the
 * caller settles absence or null before handing it to a converter. Integer reads share toInt64,
 * which clamps large values instead of failing.
 */
#include "json_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumacast::detail {

void typeError(const char* key, const char* expected) {
  throw DecodeError(std::string("\"") + key + "\" must be " + expected);
}

const ordered_json* member(const ordered_json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::int64_t toInt64(const ordered_json& value, const char* key) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // This test has to come first, because is_number_integer also holds for unsigned values:
  // 18446744073709551615 read directly as int64 would wrap to -1 instead of clamping.
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number_float()) typeError(key, "a number");
  double d = value.get<double>();
  // NaN compares false with both bounds below, so without this check it would reach the cast.
  if (std::isnan(d)) typeError(key, "a number");
  // 2^63 is exact as a double; casting it or anything beyond would be undefined.
  if (d >= 9223372036854775808.0) return kMax;
  if (d <= -9223372036854775808.0) return kMin;
  return static_cast<std::int64_t>(d);
}

// Clamping comes before the narrowing cast, so 1e300 becomes the int64 maximum and then
// 2147483647.
int toInt(const ordered_json& value, const char* key) {
  return static_cast<int>(std::clamp<std::int64_t>(toInt64(value, key),
                                                   std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

double toDouble(const ordered_json& value, const char* key) {
  // Booleans do not count as numbers here, so true throws rather than reading as 1.0.
  if (!value.is_number()) typeError(key, "a number");
  double d = value.get<double>();
  if (!std::isfinite(d)) typeError(key, "a finite number");
  return d;
}

std::string toString(const ordered_json& value, const char* key) {
  if (!value.is_string()) typeError(key, "a string");
  return value.get<std::string>();
}

std::optional<std::string> toStringOrNull(const ordered_json& value, const char* key) {
  if (value.is_null()) return std::nullopt;
  return toString(value, key);
}

std::optional<double> toDoubleOrNull(const ordered_json& value, const char* key) {
  if (value.is_null()) return std::nullopt;
  return toDouble(value, key);
}

void requireStringOrNull(const ordered_json& value, const char* key) {
  if (!value.is_string() && !value.is_null()) typeError(key, "a string or null");
}

void requireObject(const ordered_json& value, const char* what) {
  if (!value.is_object()) throw DecodeError(std::string(what) + " must be a JSON object");
}

}  // namespace lumacast::detail
