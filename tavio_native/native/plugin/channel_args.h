// Lenient readers of method-call arguments: a missing, null or wrongly typed value never fails,
// it takes the default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "overlay.h"
#include "toolkit/value.h"

namespace tavio {

// A number as a signed 64-bit integer (fractions truncate, out-of-range values saturate).
int64_t GetInt(const toolkit::Map& map, const char* key, int64_t fallback);
// A number or boolean; non-zero is true.
bool GetBool(const toolkit::Map& map, const char* key, bool fallback);
// Text, as UTF-8; empty when absent.
std::string GetString(const toolkit::Map& map, const char* key);
// The number elements of a list, as doubles; other elements are skipped.
std::vector<double> GetDoubles(const toolkit::Map& map, const char* key);
// A nested map, or null.
const toolkit::Map* GetMap(const toolkit::Map& map, const char* key);
// A copy of the byte data under "rgba"; empty when absent.
std::vector<uint8_t> GetBytes(const toolkit::Map& map);

// The overlay of a "setOverlay" call; the empty overlay when the bytes are missing or too few.
Overlay ParseOverlay(const toolkit::Map& map);

// The shared conversions behind the readers.
bool NumberToInt64(const toolkit::Value& value, int64_t* out);
int32_t SaturateToInt32(int64_t value);

}  // namespace tavio
