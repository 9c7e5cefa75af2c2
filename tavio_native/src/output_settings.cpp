#include "tavio_native/output_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <type_traits>
#include <variant>

namespace tavio::app {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFitModeNames[] = {"fill", "fit", "stretch"};
constexpr std::string_view kBackgroundModeNames[] = {"none", "blur", "replace", "color"};
constexpr std::string_view kColorLookNames[] = {"none", "mono", "sepia", "vivid", "warm",
                                                "cool", "fade", "noir", "chrome", "invert"};

template <typename Enum>
std::optional<Enum> fromName(std::span<const std::string_view> names, std::string_view name) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<Enum>(it - names.begin());
}

template <typename Enum>
int indexOf(Enum value) {
  return static_cast<int>(value);
}

toolkit::List rectList(const NormRect& r) { return {r.x, r.y, r.w, r.h}; }
toolkit::List rgbList(const Rgb& c) { return {c[0], c[1], c[2]}; }

// Channel values become JSON of the same shape; maps keep their key order.
Json toJsonValue(const toolkit::Value& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, toolkit::Bytes>) {
          return Json::binary(v);
        } else if constexpr (std::is_same_v<T, toolkit::List>) {
          Json array = Json::array();
          for (const auto& item : v) array.push_back(toJsonValue(item));
          return array;
        } else if constexpr (std::is_same_v<T, toolkit::Map>) {
          Json object = Json::object();
          for (const auto& [key, item] : v) object[key] = toJsonValue(item);
          return object;
        } else {
          return v;
        }
      },
      value.storage());
}

// --- Lenient reading of a persisted map -------------------------------------------------------

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Truncates toward zero; saturates instead of overflowing on values outside int.
std::optional<int> truncated(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  double d = value.get<double>();
  if (std::isnan(d)) return std::nullopt;
  return static_cast<int>(std::clamp(d, double{INT_MIN}, double{INT_MAX}));
}

double readDouble(const Json& object, const char* key, double fallback) {
  const Json* v = member(object, key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

int readInt(const Json& object, const char* key, int fallback) {
  const Json* v = member(object, key);
  return v ? truncated(*v).value_or(fallback) : fallback;
}

bool readBool(const Json& object, const char* key) {
  const Json* v = member(object, key);
  return v && v->is_boolean() && v->get<bool>();
}

NormRect readRect(const Json& object, const char* key, NormRect fallback) {
  const Json* v = member(object, key);
  if (!v || !v->is_array() || v->size() != 4) return fallback;
  if (!std::all_of(v->begin(), v->end(), [](const Json& n) { return n.is_number(); })) return fallback;
  return {(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>(), (*v)[3].get<double>()};
}

Rgb readRgb(const Json& object, const char* key, Rgb fallback) {
  const Json* v = member(object, key);
  if (!v || !v->is_array() || v->size() != 3) return fallback;
  Rgb rgb;
  for (std::size_t i = 0; i < 3; ++i) {
    auto channel = truncated((*v)[i]);
    if (!channel) return fallback;
    rgb[i] = *channel;
  }
  return rgb;
}

template <typename Enum>
Enum readEnum(const Json& object, const char* key, std::span<const std::string_view> names, Enum fallback) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return fallback;
  return fromName<Enum>(names, v->get_ref<const std::string&>()).value_or(fallback);
}

// A missing or non-object section reads as an empty one, so every field takes its default.
const Json& section(const Json& object, const char* key) {
  static const Json empty = Json::object();
  const Json* v = member(object, key);
  return v && v->is_object() ? *v : empty;
}

}  // namespace

std::string_view fitModeName(FitMode mode) { return kFitModeNames[indexOf(mode)]; }
std::string_view backgroundModeName(BackgroundMode mode) { return kBackgroundModeNames[indexOf(mode)]; }
std::string_view colorLookName(ColorLook look) { return kColorLookNames[indexOf(look)]; }

std::optional<FitMode> fitModeFromName(std::string_view name) {
  return fromName<FitMode>(kFitModeNames, name);
}
std::optional<BackgroundMode> backgroundModeFromName(std::string_view name) {
  return fromName<BackgroundMode>(kBackgroundModeNames, name);
}
std::optional<ColorLook> colorLookFromName(std::string_view name) {
  return fromName<ColorLook>(kColorLookNames, name);
}

NormRect NormRect::zoom(double zoom, double panX, double panY) {
  const double z = std::clamp(zoom, 1.0, 8.0);
  const double px = std::clamp(panX, -1.0, 1.0);
  const double py = std::clamp(panY, -1.0, 1.0);
  const double size = 1 / z;
  const double margin = (1 - size) / 2;
  return {(px + 1) * margin, (py + 1) * margin, size, size};
}

ImageAdjust ImageAdjust::copyWith(const Changes& c) const {
  ImageAdjust r = *this;
  r.brightness = c.brightness.value_or(brightness);
  r.contrast = c.contrast.value_or(contrast);
  r.saturation = c.saturation.value_or(saturation);
  r.exposure = c.exposure.value_or(exposure);
  r.gamma = c.gamma.value_or(gamma);
  r.temperature = c.temperature.value_or(temperature);
  r.tint = c.tint.value_or(tint);
  r.hue = c.hue.value_or(hue);
  r.sharpness = c.sharpness.value_or(sharpness);
  r.vignette = c.vignette.value_or(vignette);
  r.filter = c.filter.value_or(filter);
  r.filterStrength = c.filterStrength.value_or(filterStrength);
  return r;
}

ChromaKeySettings ChromaKeySettings::copyWith(const Changes& c) const {
  ChromaKeySettings r = *this;
  r.enabled = c.enabled.value_or(enabled);
  r.color = c.color.value_or(color);
  r.threshold = c.threshold.value_or(threshold);
  r.smoothness = c.smoothness.value_or(smoothness);
  r.spill = c.spill.value_or(spill);
  return r;
}

BackgroundEffect BackgroundEffect::copyWith(const Changes& c) const {
  BackgroundEffect r = *this;
  r.mode = c.mode.value_or(mode);
  r.blur = c.blur.value_or(blur);
  r.color = c.color.value_or(color);
  return r;
}

OutputSettings OutputSettings::copyWith(const Changes& c) const {
  OutputSettings r = *this;
  r.width = c.width.value_or(width);
  r.height = c.height.value_or(height);
  r.fps = c.fps.value_or(fps);
  r.rotation = c.rotation.value_or(rotation);
  r.mirror = c.mirror.value_or(mirror);
  r.flip = c.flip.value_or(flip);
  r.crop = c.crop.value_or(crop);
  r.fit = c.fit.value_or(fit);
  r.adjust = c.adjust.value_or(adjust);
  r.chroma = c.chroma.value_or(chroma);
  r.beautify = c.beautify.value_or(beautify);
  r.background = c.background.value_or(background);
  r.autoFrame = c.autoFrame.value_or(autoFrame);
  r.lowLight = c.lowLight.value_or(lowLight);
  r.pipSource = c.pipSource.value_or(pipSource);
  return r;
}

toolkit::Map OutputSettings::toMap() const {
  return {
      {"width", width},
      {"height", height},
      {"fps", fps},
      {"rotation", rotation},
      {"mirror", mirror},
      {"flip", flip},
      {"crop", rectList(crop)},
      {"fit", std::string(fitModeName(fit))},
      {"adjust",
       toolkit::Map{
           {"brightness", adjust.brightness},
           {"contrast", adjust.contrast},
           {"saturation", adjust.saturation},
           {"exposure", adjust.exposure},
           {"gamma", adjust.gamma},
           {"temperature", adjust.temperature},
           {"tint", adjust.tint},
           {"hue", adjust.hue},
           {"sharpness", adjust.sharpness},
           {"vignette", adjust.vignette},
           {"filter", indexOf(adjust.filter)},
           {"filterStrength", adjust.filterStrength},
       }},
      {"chroma",
       toolkit::Map{
           {"enabled", chroma.enabled},
           {"color", rgbList(chroma.color)},
           {"threshold", chroma.threshold},
           {"smoothness", chroma.smoothness},
           {"spill", chroma.spill},
       }},
      {"beautify", beautify},
      {"background",
       toolkit::Map{
           {"mode", indexOf(background.mode)},
           {"blur", background.blur},
           {"color", rgbList(background.color)},
       }},
      {"autoFrame", autoFrame},
      {"lowLight", lowLight},
      {"pipSource", pipSource},
      {"pipRect", rectList(pipRect)},
  };
}

nlohmann::ordered_json OutputSettings::toJson() const {
  Json json = toJsonValue(toMap());
  // Assigning to existing keys keeps their position.
  json["adjust"]["filter"] = colorLookName(adjust.filter);
  json["background"]["mode"] = backgroundModeName(background.mode);
  return json;
}

OutputSettings OutputSettings::fromJson(const nlohmann::ordered_json& json) {
  const OutputSettings d;
  OutputSettings s;
  s.width = readInt(json, "width", d.width);
  s.height = readInt(json, "height", d.height);
  s.fps = readInt(json, "fps", d.fps);
  s.rotation = readInt(json, "rotation", d.rotation);
  s.mirror = readBool(json, "mirror");
  s.flip = readBool(json, "flip");
  s.crop = readRect(json, "crop", d.crop);
  s.fit = readEnum(json, "fit", kFitModeNames, d.fit);

  const Json& a = section(json, "adjust");
  s.adjust.brightness = readDouble(a, "brightness", d.adjust.brightness);
  s.adjust.contrast = readDouble(a, "contrast", d.adjust.contrast);
  s.adjust.saturation = readDouble(a, "saturation", d.adjust.saturation);
  s.adjust.exposure = readDouble(a, "exposure", d.adjust.exposure);
  s.adjust.gamma = readDouble(a, "gamma", d.adjust.gamma);
  s.adjust.temperature = readDouble(a, "temperature", d.adjust.temperature);
  s.adjust.tint = readDouble(a, "tint", d.adjust.tint);
  s.adjust.hue = readDouble(a, "hue", d.adjust.hue);
  s.adjust.sharpness = readDouble(a, "sharpness", d.adjust.sharpness);
  s.adjust.vignette = readDouble(a, "vignette", d.adjust.vignette);
  s.adjust.filter = readEnum(a, "filter", kColorLookNames, d.adjust.filter);
  s.adjust.filterStrength = readDouble(a, "filterStrength", d.adjust.filterStrength);

  const Json& c = section(json, "chroma");
  s.chroma.enabled = readBool(c, "enabled");
  s.chroma.color = readRgb(c, "color", d.chroma.color);
  s.chroma.threshold = readDouble(c, "threshold", d.chroma.threshold);
  s.chroma.smoothness = readDouble(c, "smoothness", d.chroma.smoothness);
  s.chroma.spill = readDouble(c, "spill", d.chroma.spill);

  s.beautify = readDouble(json, "beautify", d.beautify);

  const Json& b = section(json, "background");
  s.background.mode = readEnum(b, "mode", kBackgroundModeNames, d.background.mode);
  s.background.blur = readInt(b, "blur", d.background.blur);
  s.background.color = readRgb(b, "color", d.background.color);

  s.autoFrame = readBool(json, "autoFrame");
  s.lowLight = readBool(json, "lowLight");
  s.pipRect = readRect(json, "pipRect", d.pipRect);
  return s;
}

}  // namespace tavio::app

namespace {

// Boost's combine step: order-sensitive, so swapped fields hash differently.
std::size_t combine(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <typename... T>
std::size_t hashAll(const T&... values) {
  std::size_t seed = 0;
  ((seed = combine(seed, std::hash<T>{}(values))), ...);
  return seed;
}

}  // namespace

std::size_t std::hash<tavio::app::NormRect>::operator()(const tavio::app::NormRect& r) const noexcept {
  return hashAll(r.x, r.y, r.w, r.h);
}

std::size_t std::hash<tavio::app::ImageAdjust>::operator()(const tavio::app::ImageAdjust& a) const noexcept {
  return hashAll(a.brightness, a.contrast, a.saturation, a.exposure, a.gamma, a.temperature, a.tint, a.hue,
                 a.sharpness, a.vignette, a.filter, a.filterStrength);
}
