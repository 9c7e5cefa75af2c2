// JSON field helpers shared by the protocol records. Reads of the wrong JSON type throw
// DecodeError naming the key; numbers convert without undefined behaviour at any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/decode_error.h"

namespace lumacast::detail {

using nlohmann::ordered_json;

[[noreturn]] void typeError(const char* key, const char* expected);

// The member under key, or nullptr when the object has none (object must be a JSON object).
const ordered_json* member(const ordered_json& object, const char* key);

// A number truncated toward zero, clamped to the int64 range.
std::int64_t toInt64(const ordered_json& value, const char* key);
// A number truncated toward zero, clamped to the int range.
int toInt(const ordered_json& value, const char* key);
// A finite number: JSON has no way to write the others back.
double toDouble(const ordered_json& value, const char* key);
std::string toString(const ordered_json& value, const char* key);
std::optional<std::string> toStringOrNull(const ordered_json& value, const char* key);
std::optional<double> toDoubleOrNull(const ordered_json& value, const char* key);
void requireStringOrNull(const ordered_json& value, const char* key);
void requireObject(const ordered_json& value, const char* what);

// Lenient flags: only the exact JSON literal counts.
inline bool isTrue(const ordered_json& value) { return value.is_boolean() && value.get<bool>(); }
inline bool isFalse(const ordered_json& value) { return value.is_boolean() && !value.get<bool>(); }

// Enumerations are declared in the order of their name tables.
template <class E>
constexpr std::size_t enumIndex(E value) {
  return static_cast<std::size_t>(value);
}

// Index of the name equal to value when value is a string; nothing for any other value.
template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& names,
                                   const ordered_json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == text) return i;
  return std::nullopt;
}

// Absent optionals are written as JSON null.
template <class T>
ordered_json valueOrNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace lumacast::detail
