#include "configure_map.h"

#include <string>
#include <vector>

#include "channel_args.h"

namespace tavio {

namespace {

const toolkit::Value* Find(const toolkit::Map& map, const char* key) {
  const toolkit::Value* value = map.find(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

void ReadInt32(const toolkit::Map& map, const char* key, int32_t& field) {
  int64_t n = 0;
  if (const toolkit::Value* value = Find(map, key); value != nullptr && NumberToInt64(*value, &n)) {
    field = SaturateToInt32(n);
  }
}

void ReadInt64(const toolkit::Map& map, const char* key, int64_t& field) {
  int64_t n = 0;
  if (const toolkit::Value* value = Find(map, key); value != nullptr && NumberToInt64(*value, &n)) field = n;
}

void ReadFloat(const toolkit::Map& map, const char* key, float& field) {
  if (const toolkit::Value* value = Find(map, key); value != nullptr && value->isNumber()) {
    field = static_cast<float>(value->asNumber());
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

// A list with exactly four elements, all numbers.
void ReadExactRect(const toolkit::Map& map, const char* key, NormRect& field) {
  const toolkit::Value* value = Find(map, key);
  if (value == nullptr || !value->isList()) return;
  const toolkit::List& list = value->asList();
  if (list.size() != 4) return;
  for (const toolkit::Value& element : list) {
    if (!element.isNumber()) return;
  }
  field = {static_cast<float>(list[0].asNumber()), static_cast<float>(list[1].asNumber()),
           static_cast<float>(list[2].asNumber()), static_cast<float>(list[3].asNumber())};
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

void MergeAdjust(const toolkit::Map& map, Adjustments& adjust) {
  ReadFloat(map, "brightness", adjust.brightness);
  ReadFloat(map, "contrast", adjust.contrast);
  ReadFloat(map, "saturation", adjust.saturation);
  ReadFloat(map, "exposure", adjust.exposure);
  ReadFloat(map, "gamma", adjust.gamma);
  ReadFloat(map, "temperature", adjust.temperature);
  ReadFloat(map, "tint", adjust.tint);
  ReadFloat(map, "hue", adjust.hue);
  ReadFloat(map, "sharpness", adjust.sharpness);
  ReadFloat(map, "vignette", adjust.vignette);
  ReadInt32(map, "filter", adjust.filter);
  ReadFloat(map, "filterStrength", adjust.filterStrength);
}

void MergeChroma(const toolkit::Map& map, PipelineConfig::Chroma& chroma) {
  ReadBool(map, "enabled", chroma.enabled);
  ReadColor(map, "color", chroma.r, chroma.g, chroma.b);
  ReadFloat(map, "threshold", chroma.threshold);
  ReadFloat(map, "smoothness", chroma.smoothness);
  ReadFloat(map, "spill", chroma.spill);
}

}  // namespace

void MergeConfigureMap(const toolkit::Map& map, PipelineConfig& config) {
  ReadInt32(map, "width", config.width);
  ReadInt32(map, "height", config.height);
  ReadInt32(map, "fps", config.fps);
  ReadInt32(map, "rotation", config.rotation);
  ReadBoolOrNumber(map, "mirror", config.mirror);
  ReadBoolOrNumber(map, "flip", config.flip);

  if (Find(map, "crop") != nullptr) {
    std::vector<double> crop = GetDoubles(map, "crop");
    if (crop.size() == 4) {
      config.crop = {static_cast<float>(crop[0]), static_cast<float>(crop[1]), static_cast<float>(crop[2]),
                     static_cast<float>(crop[3])};
    }
  }

  if (const toolkit::Value* fit = Find(map, "fit"); fit != nullptr && fit->isString()) {
    const std::string& name = fit->asString();
    if (name == "fill") config.fit = FitMode::fill;
    if (name == "fit") config.fit = FitMode::fit;
    if (name == "stretch") config.fit = FitMode::stretch;
  }

  if (const toolkit::Map* adjust = GetMap(map, "adjust")) MergeAdjust(*adjust, config.adjust);
  if (const toolkit::Map* chroma = GetMap(map, "chroma")) MergeChroma(*chroma, config.chroma);
  ReadFloat(map, "beautify", config.beautify);

  if (const toolkit::Map* background = GetMap(map, "background")) {
    ReadInt32(*background, "mode", config.backgroundMode);
    ReadInt32(*background, "blur", config.backgroundBlur);
    ReadColor(*background, "color", config.backgroundColor.r, config.backgroundColor.g, config.backgroundColor.b);
  }

  ReadBool(map, "autoFrame", config.autoFrame);
  ReadFloat(map, "autoFramePadding", config.autoFramePadding);
  ReadBool(map, "lowLight", config.lowLight);
  ReadInt64(map, "pipSource", config.pipSource);
  ReadExactRect(map, "pipRect", config.pipRect);
}

}  // namespace tavio
