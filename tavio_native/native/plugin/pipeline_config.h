// The native copy of the output settings: what the pipeline produces and how. Copied whole;
// every operation works on a snapshot. Field names follow the keys of the "configure" map.
#pragma once

#include <cstdint>

#include "tavio/image/adjustments.h"
#include "tavio/image/image.h"

namespace tavio {

// The largest output a "configure" may ask for: either side up to 7680, at most 7680 x 4320 pixels.
constexpr int32_t kMaxOutputSide = 7680;
constexpr int64_t kMaxOutputPixels = int64_t{7680} * 4320;

// Each field is declared once with where its value comes from in the "configure" map: X(type,
// name, default, section, key, reading). section is the map the key sits in (nullptr: the top
// level); reading says how configure_map takes the value (see there). The members, equality,
// the reader and its inverse all follow from these lists.
#define TAVIO_CHROMA_FIELDS(X)                                  \
  X(bool, enabled, false, nullptr, "enabled", Flag{})           \
  X(Rgb, color, (Rgb{0, 255, 0}), nullptr, "color", Color{})    \
  X(float, threshold, 0.18f, nullptr, "threshold", (Number{0, 1})) \
  X(float, smoothness, 0.08f, nullptr, "smoothness", (Number{0, 1})) \
  X(float, spill, 0.5f, nullptr, "spill", (Number{0, 1}))

// rotation is 0, 90, 180 or 270; backgroundMode 0 none, 1 blur, 2 replace, 3 color.
#define TAVIO_PIPELINE_CONFIG_FIELDS(X)                                                   \
  X(int32_t, width, 1280, nullptr, "width", Whole{})                                      \
  X(int32_t, height, 720, nullptr, "height", Whole{})                                     \
  X(int32_t, fps, 30, nullptr, "fps", Whole{})                                            \
  X(int32_t, rotation, 0, nullptr, "rotation", QuarterTurn{})                             \
  X(bool, mirror, false, nullptr, "mirror", FlagOrNumber{})                               \
  X(bool, flip, false, nullptr, "flip", FlagOrNumber{})                                   \
  X(NormRect, crop, NormRect{}, nullptr, "crop", NumbersRect{})                           \
  X(FitMode, fit, FitMode::fill, nullptr, "fit", FitName{})                               \
  X(Adjustments, adjust, Adjustments{}, nullptr, "adjust", Record{})                      \
  X(Chroma, chroma, Chroma{}, nullptr, "chroma", Record{})                                \
  X(float, beautify, 0, nullptr, "beautify", (Number{0, 1}))                              \
  X(int32_t, backgroundMode, 0, "background", "mode", Whole{})                            \
  X(int32_t, backgroundBlur, 8, "background", "blur", (Whole{1, 100}))                    \
  X(Rgb, backgroundColor, (Rgb{20, 20, 24}), "background", "color", Color{})              \
  X(bool, autoFrame, false, nullptr, "autoFrame", Flag{})                                 \
  X(float, autoFramePadding, 0.35f, nullptr, "autoFramePadding", (Number{0, 2}))          \
  X(bool, lowLight, false, nullptr, "lowLight", Flag{})                                   \
  X(int64_t, pipSource, -1, nullptr, "pipSource", Whole64{})                              \
  X(NormRect, pipRect, (NormRect{0.7f, 0.68f, 0.27f, 0.27f}), nullptr, "pipRect", ExactRect{})

#define TAVIO_CONFIG_MEMBER(type, name, init, section, key, reading) type name = init;

struct PipelineConfig {
  struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
  };
  struct Chroma {
    TAVIO_CHROMA_FIELDS(TAVIO_CONFIG_MEMBER)
    bool operator==(const Chroma&) const = default;
  };

  TAVIO_PIPELINE_CONFIG_FIELDS(TAVIO_CONFIG_MEMBER)

  bool operator==(const PipelineConfig&) const = default;
};

#undef TAVIO_CONFIG_MEMBER

// Width and height down to a multiple of 4 and at least 64; fps into 1..120.
void Normalize(PipelineConfig& config);

}  // namespace tavio
