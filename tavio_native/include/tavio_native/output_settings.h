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

// Each record's fields are declared once, in a list X(type, name, default): the list gives the
// members, their Changes, copyWith, the "configure" map and the persisted JSON (keys are the
// member names), equality and hashing. Adding a setting is one line in one list; the plug-in's
// reader (configure_map on the native side) is checked against these lists by a test.
#define TAVIO_IMAGE_ADJUST_FIELDS(X) \
  X(double, brightness, 0)           \
  X(double, contrast, 0)             \
  X(double, saturation, 0)           \
  X(double, exposure, 0)             \
  X(double, gamma, 1)                \
  X(double, temperature, 0)          \
  X(double, tint, 0)                 \
  X(double, hue, 0)                  \
  X(double, sharpness, 0)            \
  X(double, vignette, 0)             \
  X(ColorLook, filter, ColorLook::none) \
  X(double, filterStrength, 1)

#define TAVIO_CHROMA_KEY_FIELDS(X)          \
  X(bool, enabled, false)                   \
  X(Rgb, color, (Rgb{0, 177, 64}))          \
  X(double, threshold, 0.18)                \
  X(double, smoothness, 0.08)               \
  X(double, spill, 0.5)

#define TAVIO_BACKGROUND_EFFECT_FIELDS(X)         \
  X(BackgroundMode, mode, BackgroundMode::none)   \
  X(int, blur, 8)                                 \
  X(Rgb, color, (Rgb{20, 20, 24}))

// pipSource is the source id of the picture-in-picture phone, -1 for none; rotation in degrees.
#define TAVIO_OUTPUT_SETTINGS_FIELDS(X)                    \
  X(int, width, 1280)                                      \
  X(int, height, 720)                                      \
  X(int, fps, 30)                                          \
  X(int, rotation, 0)                                      \
  X(bool, mirror, false)                                   \
  X(bool, flip, false)                                     \
  X(NormRect, crop, NormRect{})                            \
  X(FitMode, fit, FitMode::fill)                           \
  X(ImageAdjust, adjust, ImageAdjust{})                    \
  X(ChromaKeySettings, chroma, ChromaKeySettings{})        \
  X(double, beautify, 0)                                   \
  X(BackgroundEffect, background, BackgroundEffect{})      \
  X(bool, autoFrame, false)                                \
  X(bool, lowLight, false)                                 \
  X(std::int64_t, pipSource, -1)                           \
  X(NormRect, pipRect, (NormRect{0.7, 0.68, 0.27, 0.27}))

#define TAVIO_SETTINGS_MEMBER(type, name, init) type name = init;
// Every member has an initialiser so that designated initialisers may leave any out.
#define TAVIO_SETTINGS_CHANGE(type, name, init) std::optional<type> name{};

struct ImageAdjust {
  TAVIO_IMAGE_ADJUST_FIELDS(TAVIO_SETTINGS_MEMBER)

  struct Changes {
    TAVIO_IMAGE_ADJUST_FIELDS(TAVIO_SETTINGS_CHANGE)
  };
  ImageAdjust copyWith(const Changes& changes) const;

  bool isDefault() const { return *this == ImageAdjust{}; }
  bool operator==(const ImageAdjust&) const = default;
};

struct ChromaKeySettings {
  TAVIO_CHROMA_KEY_FIELDS(TAVIO_SETTINGS_MEMBER)

  struct Changes {
    TAVIO_CHROMA_KEY_FIELDS(TAVIO_SETTINGS_CHANGE)
  };
  ChromaKeySettings copyWith(const Changes& changes) const;

  bool operator==(const ChromaKeySettings&) const = default;
};

struct BackgroundEffect {
  TAVIO_BACKGROUND_EFFECT_FIELDS(TAVIO_SETTINGS_MEMBER)

  struct Changes {
    TAVIO_BACKGROUND_EFFECT_FIELDS(TAVIO_SETTINGS_CHANGE)
  };
  BackgroundEffect copyWith(const Changes& changes) const;

  bool operator==(const BackgroundEffect&) const = default;
};

struct OutputSettings {
  TAVIO_OUTPUT_SETTINGS_FIELDS(TAVIO_SETTINGS_MEMBER)

  struct Changes {
    TAVIO_OUTPUT_SETTINGS_FIELDS(TAVIO_SETTINGS_CHANGE)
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

#undef TAVIO_SETTINGS_MEMBER
#undef TAVIO_SETTINGS_CHANGE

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
