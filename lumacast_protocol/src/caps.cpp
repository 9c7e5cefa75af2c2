/*
 * Reads and writes the record of what a phone camera can do. DeviceCaps::fromJson starts from the
 * defaults and fills each field through small helpers that decide what a missing or odd value
 * means, handing each lens to LensInfo::fromJson and each range to NumRange::fromJson. Unknown
 * names are mostly absorbed by a fallback, while wrong types throw and abandon the whole record.
 * The toJson methods write the same keys back and leave out absent optional values.
 */
#include "lumacast_protocol/caps.h"

#include <array>
#include <cstddef>

#include "json_fields.h"

namespace lumacast {

namespace {

using detail::enumIndex;

// Both tables follow the declaration order of their enumerations, since positions are cast to
// enumerators and back.
constexpr std::array<std::string_view, 3> kFacingNames{"front", "back", "external"};
constexpr std::array<std::string_view, 4> kKindNames{"main", "ultraWide", "tele", "other"};

// The support flags that are off unless the phone says exactly true.
bool flag(const ordered_json& object, const char* key) {
  auto v = detail::member(object, key);
  return v && detail::isTrue(*v);
}

// The features that are on unless the phone says exactly false.
bool flagOn(const ordered_json& object, const char* key) {
  auto v = detail::member(object, key);
  return !(v && detail::isFalse(*v));
}

// A missing key, null and anything but a two-element array all read as no range; a pair holding a
// non-number throws.
std::optional<NumRange> range(const ordered_json& object, const char* key) {
  auto v = detail::member(object, key);
  return v ? NumRange::fromJson(*v) : std::nullopt;
}

// An array member; missing or null gives nothing.
const ordered_json* list(const ordered_json& object, const char* key) {
  auto v = detail::member(object, key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) detail::typeError(key, "an array");
  // An empty array comes back as a non-null pointer, which lets callers tell it from a missing
  // key. The pointer is borrowed, so the JSON must outlive its use.
  return v;
}

}  // namespace

std::string_view name(LensFacing value) { return kFacingNames[enumIndex(value)]; }
std::string_view name(LensKind value) { return kKindNames[enumIndex(value)]; }

// Unlike NormPoint::fromJson, this keeps the numbers as given: [8, 1] yields min 8 and max 1.
std::optional<NumRange> NumRange::fromJson(const ordered_json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  return NumRange{detail::toDouble(value[0], "range min"), detail::toDouble(value[1], "range max")};
}

ordered_json NumRange::toJson() const { return ordered_json::array({min, max}); }

LensInfo LensInfo::fromJson(const ordered_json& object) {
  using namespace detail;
  requireObject(object, "a lens");
  LensInfo lens;
  auto id = member(object, "id");
  // The id is the one key a lens cannot do without, as it has no usable default.
  if (!id) throw DecodeError("a lens needs an \"id\"");
  lens.id = toString(*id, "id");
  if (auto v = member(object, "facing"); v && !v->is_null()) {
    auto i = indexOf(kFacingNames, *v);
    // typeError must not return, because the next line dereferences the index. Missing or null
    // facing never gets here and stays back.
    if (!i) typeError("facing", "one of \"front\", \"back\", \"external\"");
    lens.facing = static_cast<LensFacing>(*i);
  }
  // An unknown kind is tolerated and stays other, whereas an unknown facing fails the lens.
  if (auto v = member(object, "kind"))
    if (auto i = indexOf(kKindNames, *v)) lens.kind = static_cast<LensKind>(*i);
  if (auto v = member(object, "label")) lens.label = toStringOrNull(*v, "label");
  return lens;
}

ordered_json LensInfo::toJson() const {
  ordered_json j = ordered_json::object();
  j["id"] = id;
  j["facing"] = name(facing);
  j["kind"] = name(kind);
  if (label) j["label"] = *label;
  return j;
}

DeviceCaps DeviceCaps::fromJson(const ordered_json& object) {
  using namespace detail;
  requireObject(object, "device capabilities");
  DeviceCaps caps;
  // Lenses keep the order the phone lists them in, and one bad lens fails the whole record.
  if (auto lenses = list(object, "lenses"))
    for (const auto& lens : *lenses) caps.lenses.push_back(LensInfo::fromJson(lens));
  if (auto v = member(object, "maxResolution")) {
    requireStringOrNull(*v, "maxResolution");
    // Null or an unknown name gives p720, the reader's default fallback. Labels work too, so "4K"
    // gives p2160.
    caps.maxResolution = resolutionFromName(*v);
  }
  if (auto v = member(object, "maxFps"); v && !v->is_null()) caps.maxFps = toInt(*v, "maxFps");
  caps.torch = flag(object, "torch");
  caps.zoom = range(object, "zoom");
  caps.focusPoint = flag(object, "focusPoint");
  caps.focusLock = flag(object, "focusLock");
  caps.manualFocus = flag(object, "manualFocus");
  caps.exposurePoint = flag(object, "exposurePoint");
  caps.exposureLock = flag(object, "exposureLock");
  caps.exposureBias = range(object, "exposureBias");
  caps.iso = range(object, "iso");
  caps.shutter = flag(object, "shutter");
  caps.whiteBalanceLock = flag(object, "whiteBalanceLock");
  caps.whiteBalanceKelvin = range(object, "whiteBalanceKelvin");
  if (auto codecs = list(object, "codecs")) {
    // The default list already holds h264 and has to go first; otherwise a phone listing only
    // "hevc" would end up with both. An empty array therefore gives an empty list, while a missing
    // or null key keeps h264.
    caps.codecs.clear();
    for (const auto& codec : *codecs) {
      requireStringOrNull(codec, "codecs");
      // A name not in the codec table is stored as h264, not skipped, so the list keeps the
      // phone's length and may repeat h264.
      caps.codecs.push_back(codecFromName(codec));
    }
  }
  caps.stereoMic = flag(object, "stereoMic");
  caps.backgroundCapture = flag(object, "backgroundCapture");
  // These two default to on, so a phone that does not mention them is taken to have them.
  caps.screenDim = flagOn(object, "screenDim");
  caps.timeLapse = flagOn(object, "timeLapse");
  return caps;
}

ordered_json DeviceCaps::toJson() const {
  ordered_json lensList = ordered_json::array();
  for (const auto& lens : lenses) lensList.push_back(lens.toJson());
  ordered_json codecList = ordered_json::array();
  for (auto codec : codecs) codecList.push_back(name(codec));

  ordered_json j = ordered_json::object();
  // Absent ranges get no key, which fromJson reads back as no range. Each call sits at its field's
  // place because insertion order sets the key order.
  auto putRange = [&j](const char* key, const std::optional<NumRange>& r) {
    if (r) j[key] = r->toJson();
  };
  // Moved to spare a deep copy; the list is not used again, and the same holds for the codec list
  // below.
  j["lenses"] = std::move(lensList);
  j["maxResolution"] = name(maxResolution);
  j["maxFps"] = maxFps;
  j["torch"] = torch;
  putRange("zoom", zoom);
  j["focusPoint"] = focusPoint;
  j["focusLock"] = focusLock;
  j["manualFocus"] = manualFocus;
  j["exposurePoint"] = exposurePoint;
  j["exposureLock"] = exposureLock;
  putRange("exposureBias", exposureBias);
  putRange("iso", iso);
  j["shutter"] = shutter;
  j["whiteBalanceLock"] = whiteBalanceLock;
  putRange("whiteBalanceKelvin", whiteBalanceKelvin);
  j["codecs"] = std::move(codecList);
  j["stereoMic"] = stereoMic;
  j["backgroundCapture"] = backgroundCapture;
  j["screenDim"] = screenDim;
  j["timeLapse"] = timeLapse;
  return j;
}

}  // namespace lumacast
