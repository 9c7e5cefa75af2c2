// The app-side description of the outgoing picture. Its map form is the argument of the
// pipeline's "configure" call; its JSON form is what the settings store persists. All records are
// plain values: change them with copyWith.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "toolkit/value.h"

namespace tavio::app {

// The order of the values is their index on the channel.
enum class FitMode { fill, fit, stretch };
enum class BackgroundMode { none, blur, replace, color };
enum class ColorLook { none, mono, sepia, vivid, warm, cool, fade, noir, chrome, invert };

std::string_view fitModeName(FitMode mode);
std::string_view backgroundModeName(BackgroundMode mode);
std::string_view colorLookName(ColorLook look);
// Exact, case-sensitive match against the names above; nullopt for anything else.
std::optional<FitMode> fitModeFromName(std::string_view name);
std::optional<BackgroundMode> backgroundModeFromName(std::string_view name);
std::optional<ColorLook> colorLookFromName(std::string_view name);

// R, G, B.
using Rgb = std::array<int, 3>;

// A rectangle in normalised (0..1) frame coordinates.
struct NormRect {
  double x = 0, y = 0, w = 1, h = 1;

  // Zoom is clamped to [1, 8] and the pans to [-1, 1]; pan -1 is the left (top) edge, 0 the
  // centre, +1 the right (bottom) edge.
  static NormRect zoom(double zoom, double panX, double panY);

  bool operator==(const NormRect&) const = default;
};

struct ImageAdjust {
  double brightness = 0;
  double contrast = 0;
  double saturation = 0;
  double exposure = 0;
  double gamma = 1;
  double temperature = 0;
  double tint = 0;
  double hue = 0;
  double sharpness = 0;
  double vignette = 0;
  ColorLook filter = ColorLook::none;
  double filterStrength = 1;

  // Every member has an initialiser so that designated initialisers may leave any out.
  struct Changes {
    std::optional<double> brightness{}, contrast{}, saturation{}, exposure{}, gamma{}, temperature{}, tint{},
        hue{}, sharpness{}, vignette{};
    std::optional<ColorLook> filter{};
    std::optional<double> filterStrength{};
  };
  ImageAdjust copyWith(const Changes& changes) const;

  bool isDefault() const { return *this == ImageAdjust{}; }
  bool operator==(const ImageAdjust&) const = default;
};

struct ChromaKeySettings {
  bool enabled = false;
  Rgb color{0, 177, 64};
  double threshold = 0.18;
  double smoothness = 0.08;
  double spill = 0.5;

  struct Changes {
    std::optional<bool> enabled{};
    std::optional<Rgb> color{};
    std::optional<double> threshold{}, smoothness{}, spill{};
  };
  ChromaKeySettings copyWith(const Changes& changes) const;

  bool operator==(const ChromaKeySettings&) const = default;
};

struct BackgroundEffect {
  BackgroundMode mode = BackgroundMode::none;
  int blur = 8;
  Rgb color{20, 20, 24};

  struct Changes {
    std::optional<BackgroundMode> mode{};
    std::optional<int> blur{};
    std::optional<Rgb> color{};
  };
  BackgroundEffect copyWith(const Changes& changes) const;

  bool operator==(const BackgroundEffect&) const = default;
};

struct OutputSettings {
  int width = 1280;
  int height = 720;
  int fps = 30;
  int rotation = 0;  // degrees
  bool mirror = false;
  bool flip = false;
  NormRect crop{};
  FitMode fit = FitMode::fill;
  ImageAdjust adjust{};
  ChromaKeySettings chroma{};
  double beautify = 0;
  BackgroundEffect background{};
  bool autoFrame = false;
  bool lowLight = false;
  std::int64_t pipSource = -1;  // source id of the picture-in-picture phone, -1 for none
  NormRect pipRect{0.7, 0.68, 0.27, 0.27};

  // pipRect is not among the changes: it is fixed by the app, never edited.
  struct Changes {
    std::optional<int> width{}, height{}, fps{}, rotation{};
    std::optional<bool> mirror{}, flip{};
    std::optional<NormRect> crop{};
    std::optional<FitMode> fit{};
    std::optional<ImageAdjust> adjust{};
    std::optional<ChromaKeySettings> chroma{};
    std::optional<double> beautify{};
    std::optional<BackgroundEffect> background{};
    std::optional<bool> autoFrame{}, lowLight{};
    std::optional<std::int64_t> pipSource{};
  };
  OutputSettings copyWith(const Changes& changes) const;

  // The "configure" argument: enumerations by name for fit, by index for filter and mode.
  toolkit::Map toMap() const;
  // The persisted form: toMap with filter and mode also by name.
  nlohmann::ordered_json toJson() const;
  // Reads a persisted form leniently: a missing or wrongly typed entry takes its default, a
  // non-object gives the defaults. pipSource always comes back as -1: a source id means nothing
  // in a later run.
  static OutputSettings fromJson(const nlohmann::ordered_json& json);

  bool operator==(const OutputSettings&) const = default;
};

}  // namespace tavio::app

namespace std {

template <>
struct hash<tavio::app::NormRect> {
  size_t operator()(const tavio::app::NormRect& rect) const noexcept;
};

template <>
struct hash<tavio::app::ImageAdjust> {
  size_t operator()(const tavio::app::ImageAdjust& adjust) const noexcept;
};

}  // namespace std
