#include "configure_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "channel_args.h"

namespace tavio {

namespace {

const toolkit::Value* Find(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = map.find(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

// Integers are clamped into lo..hi.
void ReadInt32(const toolkit::Map& map, const char* key, int32_t& field, int32_t lo = INT32_MIN,
               int32_t hi = INT32_MAX) {
  int64_t n = 0;
  if (const toolkit::Value* value = Find(map, key); value != nullptr && NumberToInt64(*value, &n)) {
    field = static_cast<int32_t>(std::clamp<int64_t>(n, lo, hi));
  }
}

void ReadInt64(const toolkit::Map& map, const char* key, int64_t& field) {
  int64_t n = 0;
  if (const toolkit::Value* value = Find(map, key); value != nullptr && NumberToInt64(*value, &n)) field = n;
}

// NaN leaves the field unchanged; other numbers are clamped into lo..hi.
void ReadFloat(const toolkit::Map& map, const char* key, float& field, double lo, double hi) {
  double d = 0;
  if (const toolkit::Value* value = Find(map, key); value != nullptr && NumberInRange(*value, lo, hi, &d)) {
    field = static_cast<float>(d);
  }
}

void ReadBool(const toolkit::Map& map, const char* key, bool& field) {
  if (const toolkit::Value* value = Find(map, key); value != nullptr && value->isBool()) field = value->asBool();
}

void ReadBoolOrNumber(const toolkit::Map& map, const char* key, bool& field) {
  if (const toolkit::Value* value = Find(map, key); value != nullptr && (value->isBool() || value->isNumber())) {
    field = GetBool(map, key, field);
  }
}

// Rectangles are normalised: each value is clamped into 0..1, which the geometry would do anyway.
NormRect ClampedRect(const std::vector<double>& v) {
  auto unit = [](double d) { return static_cast<float>(std::clamp(d, 0.0, 1.0)); };
  return {unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3])};
}

// A list with exactly four elements, all numbers other than NaN.
void ReadExactRect(const toolkit::Map& map, const char* key, NormRect& field) {
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isList()) return;
  const toolkit::List& list = value->asList();
  if (list.size() != 4) return;
  std::vector<double> numbers;
  for (const toolkit::Value& element : list) {
    if (!element.isNumber() || std::isnan(element.asNumber())) return;
    numbers.push_back(element.asNumber());
  }
  field = ClampedRect(numbers);
}

// The number elements of the list, used only when exactly three remain; each is truncated and
// reduced to its lowest 8 bits.
void ReadColor(const toolkit::Map& map, const char* key, PipelineConfig::Rgb& field) {
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isList()) return;
  std::vector<uint8_t> channels;
  for (const toolkit::Value& element : value->asList()) {
    int64_t n = 0;
    if (NumberToInt64(element, &n)) channels.push_back(static_cast<uint8_t>(n & 0xFF));
  }
  if (channels.size() != 3) return;
  field = {channels[0], channels[1], channels[2]};
}

// Only quarter turns are allowed: any multiple of 90 (negative too) is kept as 0, 90, 180 or 270;
// other values leave the rotation unchanged.
void ReadRotation(const toolkit::Map& map, const char* key, int32_t& field) {
  int64_t n = 0;
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !NumberToInt64(*value, &n) || n % 90 != 0) return;
  field = static_cast<int32_t>((n % 360 + 360) % 360);
}

// Sides above kMaxOutputSide are clamped; a size above kMaxOutputPixels keeps its width and gets
// the tallest height that fits.
void BoundOutputSize(PipelineConfig& config) {
  config.width = std::min(config.width, kMaxOutputSide);
  config.height = std::min(config.height, kMaxOutputSide);
  if (config.width > 0 && config.height > 0 &&
      static_cast<int64_t>(config.width) * config.height > kMaxOutputPixels) {
    config.height = static_cast<int32_t>(kMaxOutputPixels / config.width);
  }
}

// The ways a key is read, named in the field lists of pipeline_config.h.
struct Whole {  // an integer, clamped
  int32_t lo = INT32_MIN, hi = INT32_MAX;
};
struct Whole64 {};
struct Number {  // a float, clamped
  double lo, hi;
};
struct Flag {};
struct FlagOrNumber {};  // a boolean, or a number (non-zero is true)
struct QuarterTurn {};
struct NumbersRect {};  // the number elements of a list, when four remain
struct ExactRect {};    // a list of exactly four numbers
struct FitName {};
struct Color {};
struct Record {};  // a map read by the record's own field list

constexpr const char* kFitNames[] = {"fill", "fit", "stretch"};

void Read(const toolkit::Map& map, const char* key, int32_t& field, Whole w) { ReadInt32(map, key, field, w.lo, w.hi); }
void Read(const toolkit::Map& map, const char* key, int64_t& field, Whole64) { ReadInt64(map, key, field); }
void Read(const toolkit::Map& map, const char* key, float& field, Number n) { ReadFloat(map, key, field, n.lo, n.hi); }
void Read(const toolkit::Map& map, const char* key, bool& field, Flag) { ReadBool(map, key, field); }
void Read(const toolkit::Map& map, const char* key, bool& field, FlagOrNumber) { ReadBoolOrNumber(map, key, field); }
void Read(const toolkit::Map& map, const char* key, int32_t& field, QuarterTurn) { ReadRotation(map, key, field); }
void Read(const toolkit::Map& map, const char* key, NormRect& field, ExactRect) { ReadExactRect(map, key, field); }
void Read(const toolkit::Map& map, const char* key, PipelineConfig::Rgb& field, Color) { ReadColor(map, key, field); }

void Read(const toolkit::Map& map, const char* key, NormRect& field, NumbersRect) {
  if (Find(map, key) == nullptr) return;
  std::vector<double> numbers = GetDoubles(map, key);
  std::erase_if(numbers, [](double d) { return std::isnan(d); });
  if (numbers.size() == 4) field = ClampedRect(numbers);
}

void Read(const toolkit::Map& map, const char* key, FitMode& field, FitName) {
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isString()) return;
  for (size_t i = 0; i < std::size(kFitNames); ++i) {
    if (value->asString() == kFitNames[i]) field = static_cast<FitMode>(i);
  }
}

void Read(const toolkit::Map& map, const char* key, Adjustments& adjust, Record) {
  const toolkit::Map* section = GetMap(map, key);
  if (section == nullptr) return;
#define TAVIO_READ_ADJUSTMENT(type, name, neutral, lo, hi) \
  Read(*section, #name, adjust.name, std::conditional_t<std::is_same_v<type, float>, Number, Whole>{lo, hi});
  TAVIO_ADJUSTMENTS_FIELDS(TAVIO_READ_ADJUSTMENT)
#undef TAVIO_READ_ADJUSTMENT
}

// The key sits in the section's map, or at the top level; null when the section is missing.
const toolkit::Map* In(const toolkit::Map& map, const char* section) {
  return section == nullptr ? &map : GetMap(map, section);
}

#define TAVIO_READ_FIELD(type, name, init, section, key, reading) \
  if (const toolkit::Map* from = In(map, section)) Read(*from, key, into.name, reading);

void Read(const toolkit::Map& map, const char* key, PipelineConfig::Chroma& into, Record) {
  if (const toolkit::Map* chroma = GetMap(map, key)) {
    const toolkit::Map& map = *chroma;
    TAVIO_CHROMA_FIELDS(TAVIO_READ_FIELD)
  }
}

// The inverse: each field as the key's value the reader takes back unchanged.
toolkit::Value Write(int32_t v, Whole) { return v; }
toolkit::Value Write(int32_t v, QuarterTurn) { return v; }
toolkit::Value Write(int64_t v, Whole64) { return v; }
toolkit::Value Write(float v, Number) { return static_cast<double>(v); }
toolkit::Value Write(bool v, Flag) { return v; }
toolkit::Value Write(bool v, FlagOrNumber) { return v; }
toolkit::Value Write(const NormRect& r, NumbersRect) { return toolkit::List{double{r.x}, double{r.y}, double{r.w}, double{r.h}}; }
toolkit::Value Write(const NormRect& r, ExactRect) { return Write(r, NumbersRect{}); }
toolkit::Value Write(FitMode v, FitName) { return kFitNames[static_cast<size_t>(v)]; }
toolkit::Value Write(const PipelineConfig::Rgb& c, Color) { return toolkit::List{int{c.r}, int{c.g}, int{c.b}}; }

toolkit::Value Write(const Adjustments& adjust, Record) {
  toolkit::Map map;
#define TAVIO_WRITE_ADJUSTMENT(type, name, neutral, lo, hi) \
  map.set(#name, Write(adjust.name, std::conditional_t<std::is_same_v<type, float>, Number, Whole>{lo, hi}));
  TAVIO_ADJUSTMENTS_FIELDS(TAVIO_WRITE_ADJUSTMENT)
#undef TAVIO_WRITE_ADJUSTMENT
  return map;
}

// Sets the key in the section's map (made when missing), or at the top level.
void Put(toolkit::Map& map, const char* section, const char* key, toolkit::Value value) {
  if (section == nullptr) {
    map.set(key, std::move(value));
    return;
  }
  const toolkit::Map* existing = GetMap(map, section);
  toolkit::Map inner = existing != nullptr ? *existing : toolkit::Map{};
  inner.set(key, std::move(value));
  map.set(section, std::move(inner));
}

#define TAVIO_WRITE_FIELD(type, name, init, section, key, reading) Put(map, section, key, Write(from.name, reading));

toolkit::Value Write(const PipelineConfig::Chroma& from, Record) {
  toolkit::Map map;
  TAVIO_CHROMA_FIELDS(TAVIO_WRITE_FIELD)
  return map;
}

}  // namespace

void MergeConfigureMap(const toolkit::Map& map, PipelineConfig& into) {
  TAVIO_PIPELINE_CONFIG_FIELDS(TAVIO_READ_FIELD)
  BoundOutputSize(into);
}

toolkit::Map ConfigureMapOf(const PipelineConfig& from) {
  toolkit::Map map;
  TAVIO_PIPELINE_CONFIG_FIELDS(TAVIO_WRITE_FIELD)
  return map;
}

#undef TAVIO_WRITE_FIELD
#undef TAVIO_READ_FIELD

}  // namespace tavio
