// Property names and values of the provider, the device and its streams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tavio/camera/identifiers.h"

namespace tavio::camera {

namespace property {
// These names are the map keys in Properties and are matched as exact text, so a changed spelling
// on one side makes a property unknown to the other.
inline constexpr std::string_view manufacturer = "manufacturer";
inline constexpr std::string_view transportType = "transportType";
inline constexpr std::string_view model = "model";
// The value is a position in kFormats, for example 1 for 1920x1080, so reordering that array
// changes what a stored or sent index means.
inline constexpr std::string_view activeFormatIndex = "activeFormatIndex";
inline constexpr std::string_view frameDuration = "frameDuration";
inline constexpr std::string_view sinkBufferQueueSize = "sinkBufferQueueSize";
inline constexpr std::string_view sinkBuffersRequiredForStartUp = "sinkBuffersRequiredForStartUp";
inline constexpr std::string_view sinkBufferUnderrunCount = "sinkBufferUnderrunCount";
inline constexpr std::string_view sinkEndOfData = "sinkEndOfData";
}  // namespace property

using PropertyValue = std::variant<int64_t, std::string, Duration>;
using Properties = std::map<std::string, PropertyValue, std::less<>>;
using PropertyKeys = std::vector<std::string>;

// Exact, case-sensitive search; an empty key list asks for nothing and gives false.
inline bool asks(const PropertyKeys& keys, std::string_view key) {
  for (const auto& k : keys)
    if (k == key) return true;
  return false;
}

}  // namespace tavio::camera
