#include "configure_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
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
void ReadColor(const toolkit::Map& map, const char* key, uint8_t& r, uint8_t& g, uint8_t& b) {
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isList()) return;
  std::vector<uint8_t> channels;
  for (const toolkit::Value& element : value->asList()) {
    int64_t n = 0;
    if (NumberToInt64(element, &n)) channels.push_back(static_cast<uint8_t>(n & 0xFF));
  }
  if (channels.size() != 3) return;
  r = channels[0];
  g = channels[1];
  b = channels[2];
}

// The ranges the app's controls offer (gamma down to the colour stage's own floor of 0.1).
void MergeAdjust(const toolkit::Map& map, Adjustments& adjust) {
  ReadFloat(map, "brightness", adjust.brightness, -1, 1);
  ReadFloat(map, "contrast", adjust.contrast, -1, 1);
  ReadFloat(map, "saturation", adjust.saturation, -1, 1);
  ReadFloat(map, "exposure", adjust.exposure, -2, 2);
  ReadFloat(map, "gamma", adjust.gamma, 0.1, 2);
  ReadFloat(map, "temperature", adjust.temperature, -1, 1);
  ReadFloat(map, "tint", adjust.tint, -1, 1);
  ReadFloat(map, "hue", adjust.hue, -180, 180);
  ReadFloat(map, "sharpness", adjust.sharpness, 0, 1);
  ReadFloat(map, "vignette", adjust.vignette, 0, 1);
  ReadInt32(map, "filter", adjust.filter);
  ReadFloat(map, "filterStrength", adjust.filterStrength, 0, 1);
}

void MergeChroma(const toolkit::Map& map, PipelineConfig::Chroma& chroma) {
  ReadBool(map, "enabled", chroma.enabled);
  ReadColor(map, "color", chroma.r, chroma.g, chroma.b);
  ReadFloat(map, "threshold", chroma.threshold, 0, 1);
  ReadFloat(map, "smoothness", chroma.smoothness, 0, 1);
  ReadFloat(map, "spill", chroma.spill, 0, 1);
}

// Only quarter turns are allowed: any multiple of 90 (negative too) is kept as 0, 90, 180 or 270;
// other values leave the rotation unchanged.
void ReadRotation(const toolkit::Map& map, int32_t& field) {
  int64_t n = 0;
  const toolkit::Value* value = Find(map, "rotation");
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

}  // namespace

void MergeConfigureMap(const toolkit::Map& map, PipelineConfig& config) {
  ReadInt32(map, "width", config.width);
  ReadInt32(map, "height", config.height);
  BoundOutputSize(config);
  ReadInt32(map, "fps", config.fps);
  ReadRotation(map, config.rotation);
  ReadBoolOrNumber(map, "mirror", config.mirror);
  ReadBoolOrNumber(map, "flip", config.flip);

  if (Find(map, "crop") != nullptr) {
    std::vector<double> crop = GetDoubles(map, "crop");
    std::erase_if(crop, [](double d) { return std::isnan(d); });
    if (crop.size() == 4) config.crop = ClampedRect(crop);
  }

  if (const toolkit::Value* fit = Find(map, "fit"); fit != nullptr && fit->isString()) {
    const std::string& name = fit->asString();
    if (name == "fill") config.fit = FitMode::fill;
    if (name == "fit") config.fit = FitMode::fit;
    if (name == "stretch") config.fit = FitMode::stretch;
  }

  if (const toolkit::Map* adjust = GetMap(map, "adjust")) MergeAdjust(*adjust, config.adjust);
  if (const toolkit::Map* chroma = GetMap(map, "chroma")) MergeChroma(*chroma, config.chroma);
  ReadFloat(map, "beautify", config.beautify, 0, 1);

  if (const toolkit::Map* background = GetMap(map, "background")) {
    ReadInt32(*background, "mode", config.backgroundMode);
    ReadInt32(*background, "blur", config.backgroundBlur, 1, 100);
    ReadColor(*background, "color", config.backgroundColor.r, config.backgroundColor.g, config.backgroundColor.b);
  }

  ReadBool(map, "autoFrame", config.autoFrame);
  ReadFloat(map, "autoFramePadding", config.autoFramePadding, 0, 2);
  ReadBool(map, "lowLight", config.lowLight);
  ReadInt64(map, "pipSource", config.pipSource);
  ReadExactRect(map, "pipRect", config.pipRect);
}

}  // namespace tavio
