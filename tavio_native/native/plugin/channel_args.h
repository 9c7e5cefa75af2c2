// Lenient readers of method-call arguments: a missing, null or wrongly typed value never fails,
// it takes the default. Every number that reaches the pipeline is checked here: NaN counts as
// absent, other numbers are clamped into what the pipeline can take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "overlay.h"
#include "record_options.h"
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

// An R, G, B, A bitmap with its size.
struct Bitmap {
  std::vector<uint8_t> rgba;
  int32_t width = 0;
  int32_t height = 0;
};

// Whether `bytes` is exactly width x height x 4 with both sides in 1..kMaxBitmapSide.
bool BitmapFits(int64_t width, int64_t height, size_t bytes);
// The "rgba", "width" and "height" of a bitmap call; the empty bitmap when they do not fit.
Bitmap ParseBitmap(const toolkit::Map& map);
// The overlay of a "setOverlay" call; the empty overlay when the bitmap does not fit. Positions
// are clamped to +-kMaxOverlayOffset, the opacity to 0..1.
Overlay ParseOverlay(const toolkit::Map& map);
// The options of a "startRecording" call (the size is the pipeline's to set).
RecordOptions ParseRecordOptions(const toolkit::Map& map);

// The shared conversions behind the readers.
bool NumberToInt64(const toolkit::Value& value, int64_t* out);
// A number other than NaN, clamped into lo..hi (infinities go to the ends).
bool NumberInRange(const toolkit::Value& value, double lo, double hi, double* out);
int32_t SaturateToInt32(int64_t value);

}  // namespace tavio
