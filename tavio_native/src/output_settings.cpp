/*
 * Turns the output settings into the channel's map and into persisted JSON, reads them back from
 * JSON, and supplies copying, zoom rectangles and hashing. Most of it is generated: each record's
 * field list is a macro that is expanded once for encoding, once for reading and once for copying,
 * so a field added to the list reaches all three. Encoding overloads are picked by field type, and
 * a form argument decides between index and name for some enums. Reading never rejects a file as a
 * whole; a field that is missing or of the wrong type takes its value from a fallback record.
 */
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

// A name's position in its table is the enumerator's number, so each table must keep the order of
// its enum. The names are also what gets persisted: after a rename, older saved settings would
// read as the fallback.
constexpr std::string_view kFitModeNames[] = {"fill", "fit", "stretch"};
constexpr std::string_view kBackgroundModeNames[] = {"none", "blur", "replace", "color"};
constexpr std::string_view kColorLookNames[] = {"none", "mono", "sepia", "vivid", "warm",
                                                "cool", "fade", "noir", "chrome", "invert"};

template <typename Enum>
std::optional<Enum> fromName(std::span<const std::string_view> names, std::string_view name) {
  // The match is exact, including case. In the fit table "fit" is found at position 1 and becomes
  // the enumerator with value 1.
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<Enum>(it - names.begin());
}

template <typename Enum>
int indexOf(Enum value) {
  return static_cast<int>(value);
}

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
          // What is left converts to JSON directly. A new kind of value that JSON can't take would
          // stop the build here instead of being lost at run time.
          return v;
        }
      },
      value.storage());
}

// --- Lenient reading of a persisted map -------------------------------------------------------

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // The pointer leads into the caller's object and lives only as long as that does. A key holding
  // null still gives a pointer, so callers check the type as well.
  return it == object.end() ? nullptr : &*it;
}

// Truncates toward zero; saturates instead of overflowing on values outside int.
std::optional<int> truncated(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  double d = value.get<double>();
  // NaN has to be caught before the clamp, which would let it through to the cast.
  if (std::isnan(d)) return std::nullopt;
  // Converting a double outside int's range is undefined, hence the clamp first: 1e12 becomes
  // 2147483647, and -2.9 becomes -2.
  return static_cast<int>(std::clamp(d, double{INT_MIN}, double{INT_MAX}));
}

// A missing or non-object section reads as an empty one, so every field takes its default.
const Json& section(const Json& object, const char* key) {
  // Static because a reference to it is returned and must outlive the call.
  static const Json empty = Json::object();
  const Json* v = member(object, key);
  return v && v->is_object() ? *v : empty;
}

template <typename Enum>
Enum readEnum(const Json& object, const char* key, std::span<const std::string_view> names, Enum fallback) {
  const Json* v = member(object, key);
  // Text that is not in the table is treated like a missing key: both give the fallback.
  if (!v || !v->is_string()) return fallback;
  return fromName<Enum>(names, v->get_ref<const std::string&>()).value_or(fallback);
}

// --- One encoder and one lenient reader per field type; records go field by field ------------

// The channel sends the colour look and background mode by index, the persisted form by name.
enum class Form { channel, persisted };

// The form is ignored by most overloads, but all take it so that the field macro can make the same
// call for every type.
toolkit::Value encode(bool v, Form) { return v; }
toolkit::Value encode(int v, Form) { return v; }
toolkit::Value encode(std::int64_t v, Form) { return v; }
toolkit::Value encode(double v, Form) { return v; }
toolkit::Value encode(const NormRect& r, Form) { return toolkit::List{r.x, r.y, r.w, r.h}; }
toolkit::Value encode(const Rgb& c, Form) { return toolkit::List{c[0], c[1], c[2]}; }
// The fit mode goes by name in both forms, unlike the two enums below.
toolkit::Value encode(FitMode v, Form) { return std::string(fitModeName(v)); }
toolkit::Value encode(ColorLook v, Form form) {
  // The look "warm" is 4 on the channel and "warm" in the persisted form. Both branches are
  // wrapped in Value because the conditional needs one common type.
  return form == Form::channel ? toolkit::Value(indexOf(v)) : toolkit::Value(std::string(colorLookName(v)));
}
toolkit::Value encode(BackgroundMode v, Form form) {
  return form == Form::channel ? toolkit::Value(indexOf(v)) : toolkit::Value(std::string(backgroundModeName(v)));
}

// The type of the fallback selects the overload. Only a real boolean counts here; the number 1
// gives the fallback.
bool read(const Json& object, const char* key, bool fallback) {
  const Json* v = member(object, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Fractions are accepted and cut, so 29.97 reads as 29.
int read(const Json& object, const char* key, int fallback) {
  const Json* v = member(object, key);
  return v ? truncated(*v).value_or(fallback) : fallback;
}

std::int64_t read(const Json& object, const char* key, std::int64_t fallback) {
  const Json* v = member(object, key);
  // Only integers are taken, without a detour through double, which can't hold every whole number
  // above 2^53. A real such as 5.0 gives the fallback.
  return v && v->is_number_integer() ? v->get<std::int64_t>() : fallback;
}

double read(const Json& object, const char* key, double fallback) {
  const Json* v = member(object, key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

NormRect read(const Json& object, const char* key, const NormRect& fallback) {
  const Json* v = member(object, key);
  // A rectangle is taken whole or not at all: one wrong element or a wrong count gives the
  // complete fallback, never a mix of both. The order is the one encode writes.
  if (!v || !v->is_array() || v->size() != 4) return fallback;
  if (!std::all_of(v->begin(), v->end(), [](const Json& n) { return n.is_number(); })) return fallback;
  return {(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>(), (*v)[3].get<double>()};
}

Rgb read(const Json& object, const char* key, const Rgb& fallback) {
  const Json* v = member(object, key);
  if (!v || !v->is_array() || v->size() != 3) return fallback;
  Rgb rgb;
  for (std::size_t i = 0; i < 3; ++i) {
    auto channel = truncated((*v)[i]);
    // One channel that is not a number rejects the whole colour, while [12.7, 0, 255] reads as 12,
    // 0, 255.
    if (!channel) return fallback;
    rgb[i] = *channel;
  }
  return rgb;
}

FitMode read(const Json& object, const char* key, FitMode fallback) {
  return readEnum(object, key, kFitModeNames, fallback);
}
ColorLook read(const Json& object, const char* key, ColorLook fallback) {
  return readEnum(object, key, kColorLookNames, fallback);
}
BackgroundMode read(const Json& object, const char* key, BackgroundMode fallback) {
  return readEnum(object, key, kBackgroundModeNames, fallback);
}

// The field's C++ name is also its key, on the channel and in saved settings, so renaming a field
// changes both. The macro relies on the names map, record and form in the function around it.
#define TAVIO_ENCODE_FIELD(type, name, init) map.set(#name, encode(record.name, form));
#define TAVIO_READ_FIELD(type, name, init) record.name = read(object, #name, fallback.name);
// A record's encoder (a map of its fields) and reader (from its section of the object).
#define TAVIO_RECORD_CODEC(Record, FIELDS)                                          \
  toolkit::Value encode(const Record& record, Form form) {                         \
    toolkit::Map map;                                                             \
    FIELDS(TAVIO_ENCODE_FIELD)                                                    \
    return map;                                                                   \
  }                                                                               \
  Record readFields(const Json& object, const Record& fallback) {                  \
    Record record;                                                                \
    FIELDS(TAVIO_READ_FIELD)                                                      \
    return record;                                                                \
  }
// A record inside another is read from its section.
#define TAVIO_SECTION_READER(Record)                                         \
  Record read(const Json& object, const char* key, const Record& fallback) { \
    return readFields(section(object, key), fallback);                      \
  }

// OutputSettings comes last because its expansion needs the encoders and readers of its fields'
// types to be declared already. It gets no section reader, being the root that fromJson reads
// directly.
TAVIO_RECORD_CODEC(ImageAdjust, TAVIO_IMAGE_ADJUST_FIELDS)
TAVIO_SECTION_READER(ImageAdjust)
TAVIO_RECORD_CODEC(ChromaKeySettings, TAVIO_CHROMA_KEY_FIELDS)
TAVIO_SECTION_READER(ChromaKeySettings)
TAVIO_RECORD_CODEC(BackgroundEffect, TAVIO_BACKGROUND_EFFECT_FIELDS)
TAVIO_SECTION_READER(BackgroundEffect)
TAVIO_RECORD_CODEC(OutputSettings, TAVIO_OUTPUT_SETTINGS_FIELDS)

#undef TAVIO_SECTION_READER
#undef TAVIO_RECORD_CODEC
#undef TAVIO_READ_FIELD
#undef TAVIO_ENCODE_FIELD

}  // namespace

// These three lookups require a mode that has an entry in its table, since the index is used as it
// is.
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

// Gives the visible part of the picture as fractions of its size. Zoom 2 without pan gives size
// 0.5 and margin 0.25, so the rectangle is {0.25, 0.25, 0.5, 0.5}; panX 1 moves x to 0.5, and the
// right edge lands exactly on 1. At zoom 1 the margin is 0 and panning does nothing.
NormRect NormRect::zoom(double zoom, double panX, double panY) {
  // The lower limit of 1 keeps the rectangle inside the picture and the division below away from
  // zero.
  const double z = std::clamp(zoom, 1.0, 8.0);
  const double px = std::clamp(panX, -1.0, 1.0);
  const double py = std::clamp(panY, -1.0, 1.0);
  const double size = 1 / z;
  const double margin = (1 - size) / 2;
  return {(px + 1) * margin, (py + 1) * margin, size, size};
}

// An unset change keeps the value of the record copyWith is called on, which itself stays as it
// was.
#define TAVIO_COPY_FIELD(type, name, init) result.name = changes.name.value_or(name);
#define TAVIO_COPY_WITH(Record, FIELDS)                         \
  Record Record::copyWith(const Changes& changes) const {       \
    Record result;                                              \
    FIELDS(TAVIO_COPY_FIELD)                                    \
    return result;                                              \
  }

TAVIO_COPY_WITH(ImageAdjust, TAVIO_IMAGE_ADJUST_FIELDS)
TAVIO_COPY_WITH(ChromaKeySettings, TAVIO_CHROMA_KEY_FIELDS)
TAVIO_COPY_WITH(BackgroundEffect, TAVIO_BACKGROUND_EFFECT_FIELDS)
TAVIO_COPY_WITH(OutputSettings, TAVIO_OUTPUT_SETTINGS_FIELDS)

#undef TAVIO_COPY_WITH
#undef TAVIO_COPY_FIELD

toolkit::Map OutputSettings::toMap() const { return encode(*this, Form::channel).asMap(); }

nlohmann::ordered_json OutputSettings::toJson() const { return toJsonValue(encode(*this, Form::persisted)); }

OutputSettings OutputSettings::fromJson(const nlohmann::ordered_json& json) {
  // JSON that is not an object at all has no members to find, so it yields the default settings.
  OutputSettings settings = readFields(json, OutputSettings{});
  // Set after reading, so pipSource is -1 whatever the JSON held.
  settings.pipSource = -1;
  return settings;
}

}  // namespace tavio::app

namespace {

// Boost's combine step: order-sensitive, so swapped fields hash differently.
std::size_t combine(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <typename... T>
std::size_t hashAll(const T&... values) {
  // The fold below runs from left to right, so the order of the arguments is part of the result.
  std::size_t seed = 0;
  ((seed = combine(seed, std::hash<T>{}(values))), ...);
  return seed;
}

}  // namespace

std::size_t std::hash<tavio::app::NormRect>::operator()(const tavio::app::NormRect& r) const noexcept {
  return hashAll(r.x, r.y, r.w, r.h);
}

std::size_t std::hash<tavio::app::ImageAdjust>::operator()(const tavio::app::ImageAdjust& a) const noexcept {
  std::size_t seed = 0;
// Each field's type needs a std::hash, or this does not compile. The decay strips qualifiers that
// std::hash has no specialisation for.
#define TAVIO_HASH_FIELD(type, name, init) seed = combine(seed, std::hash<std::decay_t<decltype(a.name)>>{}(a.name));
  TAVIO_IMAGE_ADJUST_FIELDS(TAVIO_HASH_FIELD)
#undef TAVIO_HASH_FIELD
  return seed;
}
