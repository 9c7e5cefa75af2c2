/*
 * Checks how a channel map is merged into a pipeline configuration: a usable key overwrites its
 * field, and anything else leaves the current value alone. The table tests build the expected
 * configuration by applying a small edit to a default one, then compare whole objects, so a change
 * to an unrelated compared field fails as well. Numbers that are out of range are clamped, reduced
 * or ignored depending on the field, and the last test holds those rules.
 */
#include "configure_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using tavio::MergeConfigureMap;
using tavio::PipelineConfig;
using toolkit::List;
using toolkit::Map;
using toolkit::Value;

namespace {

// Starts from a default configuration, so any difference from the default comes from the map
// alone.
PipelineConfig Merged(const Map& map) {
  PipelineConfig config;
  MergeConfigureMap(map, config);
  return config;
}

}  // namespace

TEST(ConfigureMapTest, EachKeyChangesOnlyItsField) {
  struct Case {
    const char* name;
    Map map;
    // Edits a default configuration into the expected one; an empty body means the map must change
    // nothing.
    std::function<void(PipelineConfig&)> expect;
  };
  // 1920.9 is cut to 1920, and flip accepts the number 2 as true. The crop list has five entries,
  // but the text is dropped before the count is checked, leaving the four numbers needed. The
  // pipSource of 2^40 would be lost if the id passed through 32 bits.
  const std::vector<Case> cases{
      {"width", Map{{"width", 1920.9}}, [](PipelineConfig& c) { c.width = 1920; }},
      {"height", Map{{"height", 1080}}, [](PipelineConfig& c) { c.height = 1080; }},
      {"fps", Map{{"fps", 60}}, [](PipelineConfig& c) { c.fps = 60; }},
      {"rotation", Map{{"rotation", 180}}, [](PipelineConfig& c) { c.rotation = 180; }},
      {"mirror bool", Map{{"mirror", true}}, [](PipelineConfig& c) { c.mirror = true; }},
      {"flip number", Map{{"flip", 2}}, [](PipelineConfig& c) { c.flip = true; }},
      {"crop skips non-numbers", Map{{"crop", List{0.1, "x", 0.2, 0.5, 0.25}}},
       [](PipelineConfig& c) { c.crop = {0.1f, 0.2f, 0.5f, 0.25f}; }},
      {"fit", Map{{"fit", "stretch"}}, [](PipelineConfig& c) { c.fit = tavio::FitMode::stretch; }},
      {"adjust gamma only", Map{{"adjust", Map{{"gamma", 1.5}}}}, [](PipelineConfig& c) { c.adjust.gamma = 1.5f; }},
      {"adjust filter index", Map{{"adjust", Map{{"filter", 3}, {"filterStrength", 0.5}}}},
       [](PipelineConfig& c) {
         c.adjust.filter = 3;
         c.adjust.filterStrength = 0.5f;
       }},
      {"chroma", Map{{"chroma", Map{{"enabled", true}, {"color", List{0, 177, 64}}, {"threshold", 0.3}}}},
       [](PipelineConfig& c) {
         c.chroma.enabled = true;
         c.chroma.color = {0, 177, 64};
         c.chroma.threshold = 0.3f;
       }},
      {"chroma colour low bytes", Map{{"chroma", Map{{"color", List{256 + 7, -1, 300.9}}}}},
       [](PipelineConfig& c) {
         // Colour parts wrap to their low byte instead of being clamped: 263 gives 7, -1 gives
         // 255, and 300.9 is cut to 300, which gives 44.
         c.chroma.color = {7, 255, 44};
       }},
      {"beautify", Map{{"beautify", 0.4}}, [](PipelineConfig& c) { c.beautify = 0.4f; }},
      {"background", Map{{"background", Map{{"mode", 2}, {"blur", 12}, {"color", List{1, 2, 3}}}}},
       [](PipelineConfig& c) {
         // The nested background map feeds separate top-level fields of the configuration.
         c.backgroundMode = 2;
         c.backgroundBlur = 12;
         c.backgroundColor = {1, 2, 3};
       }},
      {"autoFrame", Map{{"autoFrame", true}}, [](PipelineConfig& c) { c.autoFrame = true; }},
      {"autoFramePadding", Map{{"autoFramePadding", 0.5}}, [](PipelineConfig& c) { c.autoFramePadding = 0.5f; }},
      {"lowLight", Map{{"lowLight", true}}, [](PipelineConfig& c) { c.lowLight = true; }},
      {"pipSource", Map{{"pipSource", std::int64_t{1} << 40}}, [](PipelineConfig& c) { c.pipSource = 1LL << 40; }},
      {"pipRect", Map{{"pipRect", List{0.1, 0.2, 0.3, 0.4}}},
       [](PipelineConfig& c) { c.pipRect = {0.1f, 0.2f, 0.3f, 0.4f}; }},
  };
  for (const Case& c : cases) {
    PipelineConfig expected;
    c.expect(expected);
    EXPECT_EQ(Merged(c.map), expected) << c.name;
  }
}

TEST(ConfigureMapTest, AbsentNullAndWrongTypesChangeNothing) {
  // Lists need an exact count of numbers: three or five for crop, or two or four for a colour, are
  // ignored. The pipRect with text has four entries but only three numbers, so it fails too.
  // autoFrame, lowLight and the chroma switch ignore numbers, unlike flip. Unknown keys such as
  // crop2 are passed over.
  const std::vector<Map> maps{
      Map{},
      Map{{"width", nullptr}, {"height", "720"}, {"fps", true}, {"rotation", List{90}}},
      Map{{"mirror", "yes"}, {"flip", nullptr}, {"autoFrame", 1}, {"lowLight", 1.0}},
      Map{{"crop", List{0.1, 0.2, 0.3}}, {"crop2", List{0, 0, 1, 1}}},
      Map{{"crop", List{0.1, 0.2, 0.3, 0.4, 0.5}}},
      Map{{"fit", "zoom"}, {"fit2", 1}},
      Map{{"fit", 1}},
      Map{{"adjust", List{1, 2}}, {"chroma", "green"}, {"background", 3}},
      Map{{"chroma", Map{{"enabled", 1}, {"color", List{1, 2}}, {"threshold", "x"}}}},
      Map{{"background", Map{{"mode", "blur"}, {"color", List{1, 2, 3, 4}}}}},
      Map{{"pipSource", "2"}, {"pipRect", List{0.1, 0.2, "x", 0.4}}},
      Map{{"pipRect", List{0.1, 0.2, 0.3}}},
  };
  // These maps carry no names, so the index identifies the one that failed.
  for (size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(Merged(maps[i]), PipelineConfig{}) << "map " << i;
}

TEST(ConfigureMapTest, MergesOntoTheCurrentValues) {
  PipelineConfig config;
  MergeConfigureMap(Map{{"width", 640}, {"adjust", Map{{"contrast", 0.2}}}}, config);
  MergeConfigureMap(Map{{"adjust", Map{{"gamma", 1.5}}}}, config);
  EXPECT_EQ(config.width, 640);
  EXPECT_FLOAT_EQ(config.adjust.contrast, 0.2f);
  EXPECT_FLOAT_EQ(config.adjust.gamma, 1.5f);
}

TEST(ConfigureMapTest, HostileNumbersAreClampedOrIgnored) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const int64_t huge = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    Map map;
    std::function<void(PipelineConfig&)> expect;
  };
  // NaN is ignored, while infinities clamp. One NaN discards a whole crop or pipRect, but infinite
  // entries are clamped to 0 to 1 one by one. Rotation is reduced to one turn, so 450 gives 90 and
  // -90 gives 270, and whatever is not a quarter turn is ignored: INT32_MIN leaves 232 degrees.
  const std::vector<Case> cases{
      {"width past the bound", Map{{"width", 1e300}}, [](PipelineConfig& c) { c.width = 7680; }},
      {"both sides huge", Map{{"width", huge}, {"height", huge}},
       [](PipelineConfig& c) {
         // Each side is limited to 7680 first, then the height is reduced to fit the largest area,
         // 7680 * 4320 = 33177600, which leaves 4320.
         c.width = 7680;
         c.height = 4320;
       }},
      {"portrait at the largest area", Map{{"width", 4320}, {"height", 7680}},
       [](PipelineConfig& c) {
         // The limit is on area, not on height alone, so the portrait form of the largest size
         // passes unchanged.
         c.width = 4320;
         c.height = 7680;
       }},
      {"area past the bound keeps the width", Map{{"width", 5000}, {"height", 7680}},
       [](PipelineConfig& c) {
         // 5000 * 7680 is 38400000, over the area limit. The width stays and the height becomes
         // 33177600 / 5000, cut to 6635, so the aspect ratio is not preserved.
         c.width = 5000;
         c.height = static_cast<int32_t>(int64_t{7680} * 4320 / 5000);
       }},
      {"NaN size", Map{{"width", nan}, {"height", nan}}, [](PipelineConfig&) {}},
      {"rotation past a turn", Map{{"rotation", 450}}, [](PipelineConfig& c) { c.rotation = 90; }},
      {"negative rotation", Map{{"rotation", -90}}, [](PipelineConfig& c) { c.rotation = 270; }},
      {"rotation not a quarter turn", Map{{"rotation", 45}}, [](PipelineConfig&) {}},
      {"rotation INT32_MIN", Map{{"rotation", std::numeric_limits<int32_t>::min()}}, [](PipelineConfig&) {}},
      {"rotation huge", Map{{"rotation", 1e300}}, [](PipelineConfig&) {}},
      {"crop with NaN", Map{{"crop", List{nan, 0, 1, 1}}}, [](PipelineConfig&) {}},
      {"crop with infinities", Map{{"crop", List{inf, -inf, 2, -1}}},
       [](PipelineConfig& c) { c.crop = {1, 0, 1, 0}; }},
      {"pipRect with NaN", Map{{"pipRect", List{0.1, nan, 0.3, 0.4}}}, [](PipelineConfig&) {}},
      {"pipRect huge", Map{{"pipRect", List{1e300, -5, 0.5, inf}}},
       [](PipelineConfig& c) { c.pipRect = {1, 0, 0.5f, 1}; }},
      {"adjust NaN", Map{{"adjust", Map{{"brightness", nan}, {"gamma", nan}, {"filterStrength", nan}}}},
       [](PipelineConfig&) {}},
      {"adjust past its ranges",
       Map{{"adjust", Map{{"brightness", inf},
                          {"contrast", -1e9},
                          {"saturation", 7},
                          {"exposure", -inf},
                          {"gamma", 0},
                          {"temperature", -3},
                          {"tint", 3},
                          {"hue", 1e30},
                          {"sharpness", 1e30},
                          {"vignette", -1},
                          {"filterStrength", 9}}}},
       [](PipelineConfig& c) {
         c.adjust.brightness = 1;
         c.adjust.contrast = -1;
         c.adjust.saturation = 1;
         // Exposure reaches down to -2, where contrast and temperature stop at -1.
         c.adjust.exposure = -2;
         // The lower bound of gamma stays above zero, so a requested 0 is raised to 0.1.
         c.adjust.gamma = 0.1f;
         c.adjust.temperature = -1;
         c.adjust.tint = 1;
         c.adjust.hue = 180;
         c.adjust.sharpness = 1;
         c.adjust.vignette = 0;
         c.adjust.filterStrength = 1;
       }},
      {"chroma", Map{{"chroma", Map{{"threshold", nan}, {"smoothness", -inf}, {"spill", 5}}}},
       [](PipelineConfig& c) {
         // The NaN threshold is skipped on its own and its neighbours still apply, unlike a NaN
         // inside a rectangle list.
         c.chroma.smoothness = 0;
         c.chroma.spill = 1;
       }},
      {"effects", Map{{"beautify", -1}, {"autoFramePadding", inf}, {"background", Map{{"blur", 1e9}}}},
       [](PipelineConfig& c) {
         // Upper bounds differ by field: padding may reach 2 and blur 100. The row after this one
         // shows that blur does not go below 1.
         c.beautify = 0;
         c.autoFramePadding = 2;
         c.backgroundBlur = 100;
       }},
      {"blur below one", Map{{"background", Map{{"blur", -5}}}}, [](PipelineConfig& c) { c.backgroundBlur = 1; }},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so one row's edits can't leak into the next.
    PipelineConfig expected;
    c.expect(expected);
    EXPECT_EQ(Merged(c.map), expected) << c.name;
  }
}
