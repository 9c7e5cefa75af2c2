/*
 * Pins down how output settings are built, copied, compared and turned into a toolkit map or into
 * JSON and back. The copy, map, JSON and round-trip tests share one fixture function whose numbers
 * reappear as literals in their expectations, so both have to change together. Enum order matters
 * too, because the map carries some enums by index while JSON carries them by name. The closing
 * table feeds hand-written JSON to the reader to show what it does with bad entries.
 */
#include "tavio_native/output_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using nlohmann::ordered_json;
using tavio::app::BackgroundEffect;
using tavio::app::BackgroundMode;
using tavio::app::ChromaKeySettings;
using tavio::app::ColorLook;
using tavio::app::FitMode;
using tavio::app::ImageAdjust;
using tavio::app::NormRect;
using tavio::app::OutputSettings;
using tavio::app::Rgb;

namespace {

std::vector<std::string> keysOf(const toolkit::Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// ordered_json iterates in insertion order, where plain nlohmann::json would sort the keys; that
// makes the result comparable with the toolkit::Map overload above.
std::vector<std::string> keysOf(const ordered_json& json) {
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  return keys;
}

// The key has to exist and hold a map, and the map passed in has to outlive any use of the
// reference.
const toolkit::Map& mapAt(const toolkit::Map& map, const char* key) { return map.find(key)->asMap(); }

// Every field away from its default, so a field that is dropped or mixed up shows.
OutputSettings everythingChanged() {
  // Designated initialisers have to follow the order in which the members are declared. A field
  // left out would still compile and take its default, so a new setting needs an entry of its own.
  return OutputSettings{
      .width = 1920,
      .height = 1080,
      .fps = 60,
      .rotation = 90,
      .mirror = true,
      .flip = true,
      .crop = NormRect{0.1, 0.2, 0.5, 0.6},
      .fit = FitMode::stretch,
      .adjust = ImageAdjust{.brightness = 0.1,
                            .contrast = 0.2,
                            .saturation = -0.3,
                            .exposure = 0.4,
                            .gamma = 1.5,
                            .temperature = -0.6,
                            .tint = 0.7,
                            .hue = 12.5,
                            .sharpness = 0.8,
                            .vignette = 0.9,
                            .filter = ColorLook::noir,
                            .filterStrength = 0.25},
      .chroma = ChromaKeySettings{.enabled = true, .color = Rgb{1, 2, 3}, .threshold = 0.3, .smoothness = 0.1, .spill = 0.75},
      .beautify = 0.45,
      .background = BackgroundEffect{.mode = BackgroundMode::color, .blur = 12, .color = Rgb{200, 100, 50}},
      .autoFrame = true,
      .lowLight = true,
      .pipSource = 5,
      .pipRect = NormRect{0.05, 0.1, 0.3, 0.25},
  };
}

}  // namespace

// The expected rows follow from size = 1 / zoom and offset = (1 - size) * (pan + 1) / 2, with zoom
// held to 1..8 and each pan to -1..1. Zoom 4 with panX 0.5 gives size 0.25, leaves 0.75 of room,
// and puts x at 0.75 * 0.75 = 0.5625; panY 0 centres the window at 0.375.
TEST(NormRectTest, ZoomClampsAndPlaces) {
  struct Case {
    double zoom, panX, panY;
    NormRect expected;
  } cases[] = {
      {2, 0, 0, {0.25, 0.25, 0.5, 0.5}},
      {2, 1, -1, {0.5, 0, 0.5, 0.5}},
      {0.5, 0, 0, {0, 0, 1, 1}},                  // below 1: the full frame
      {1, 1, 1, {0, 0, 1, 1}},                    // no room to pan at zoom 1
      {4, 0.5, 0, {0.5625, 0.375, 0.25, 0.25}},
      {8, -1, 1, {0, 0.875, 0.125, 0.125}},
      {20, 3, -7, {0.875, 0, 0.125, 0.125}},      // zoom and pans clamped
  };
  for (const auto& c : cases) {
    NormRect r = NormRect::zoom(c.zoom, c.panX, c.panY);
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " pan " << c.panX << "," << c.panY);
    EXPECT_DOUBLE_EQ(r.x, c.expected.x);
    EXPECT_DOUBLE_EQ(r.y, c.expected.y);
    EXPECT_DOUBLE_EQ(r.w, c.expected.w);
    EXPECT_DOUBLE_EQ(r.h, c.expected.h);
  }
}

TEST(NormRectTest, EqualityAndHashAgree) {
  // The default rectangle and one variant per field. If equality skipped a field, that variant
  // would merge with the default and the size would drop below 5.
  std::unordered_set<NormRect> set{NormRect{}, NormRect{0.1, 0, 1, 1}, NormRect{0, 0.1, 1, 1},
                                   NormRect{0, 0, 0.9, 1}, NormRect{0, 0, 1, 0.9}};
  EXPECT_EQ(set.size(), 5u);
  set.insert(NormRect{0, 0, 1, 1});
  set.insert(NormRect::zoom(1, 0, 0));
  EXPECT_EQ(set.size(), 5u);
  // -0.0 == 0.0 for doubles, so rectangles compared by value are equal here and an unordered
  // container needs equal hashes for them. Hashing the raw bits would break this, because the sign
  // bit differs.
  EXPECT_EQ(std::hash<NormRect>{}(NormRect{-0.0, 0, 1, 1}), std::hash<NormRect>{}(NormRect{}));
}

// The position in each list is the enum value, so reordering an enum or inserting a value in the
// middle fails here. That order is also what toMap() sends for the colour look and the background
// mode.
TEST(EnumNamesTest, NamesMatchIndexOrderAndParseBack) {
  const std::vector<std::string> fits{"fill", "fit", "stretch"};
  const std::vector<std::string> modes{"none", "blur", "replace", "color"};
  const std::vector<std::string> looks{"none", "mono", "sepia", "vivid", "warm", "cool", "fade", "noir", "chrome", "invert"};
  for (std::size_t i = 0; i < fits.size(); ++i) {
    EXPECT_EQ(tavio::app::fitModeName(static_cast<FitMode>(i)), fits[i]);
    EXPECT_EQ(tavio::app::fitModeFromName(fits[i]), static_cast<FitMode>(i));
  }
  for (std::size_t i = 0; i < modes.size(); ++i) {
    EXPECT_EQ(tavio::app::backgroundModeName(static_cast<BackgroundMode>(i)), modes[i]);
    EXPECT_EQ(tavio::app::backgroundModeFromName(modes[i]), static_cast<BackgroundMode>(i));
  }
  for (std::size_t i = 0; i < looks.size(); ++i) {
    EXPECT_EQ(tavio::app::colorLookName(static_cast<ColorLook>(i)), looks[i]);
    EXPECT_EQ(tavio::app::colorLookFromName(looks[i]), static_cast<ColorLook>(i));
  }
  // Matching is exact: case and trailing spaces count, so "Fill" and "fill " give an empty result
  // just as an unknown word does.
  for (std::string_view unknown : {"", "Fill", "zoom", "fill "}) {
    EXPECT_FALSE(tavio::app::fitModeFromName(unknown)) << unknown;
    EXPECT_FALSE(tavio::app::backgroundModeFromName(unknown)) << unknown;
    EXPECT_FALSE(tavio::app::colorLookFromName(unknown)) << unknown;
  }
}

TEST(ImageAdjustTest, EveryFieldCountsForDefaultEqualityAndHash) {
  // Each row changes a single field, so a field forgotten in isDefault() or in the comparison
  // can't hide behind another. A new field needs a new row.
  const std::vector<ImageAdjust> oneFieldChanged{
      {.brightness = 0.1}, {.contrast = 0.1},    {.saturation = 0.1},  {.exposure = 0.1},
      {.gamma = 1.1},      {.temperature = 0.1}, {.tint = 0.1},        {.hue = 0.1},
      {.sharpness = 0.1},  {.vignette = 0.1},    {.filter = ColorLook::sepia}, {.filterStrength = 0.5},
  };
  EXPECT_TRUE(ImageAdjust{}.isDefault());
  std::unordered_set<ImageAdjust> set{ImageAdjust{}};
  for (const auto& a : oneFieldChanged) {
    EXPECT_FALSE(a.isDefault());
    EXPECT_NE(a, ImageAdjust{});
    set.insert(a);
  }
  EXPECT_EQ(set.size(), oneFieldChanged.size() + 1);
  // Inserting equal values again must add nothing; equal objects with different hashes could land
  // in other buckets and raise the size above 13.
  for (const auto& a : oneFieldChanged) set.insert(ImageAdjust(a));
  EXPECT_EQ(set.size(), oneFieldChanged.size() + 1);
}

TEST(CopyWithTest, ChangesOnlyWhatIsGiven) {
  const ImageAdjust adjust = everythingChanged().adjust;
  ImageAdjust expectedAdjust = adjust;
  expectedAdjust.gamma = 2;
  expectedAdjust.filter = ColorLook::none;
  EXPECT_EQ(adjust.copyWith({.gamma = 2, .filter = ColorLook::none}), expectedAdjust);
  EXPECT_EQ(adjust.copyWith({}), adjust);

  const ChromaKeySettings chroma = everythingChanged().chroma;
  ChromaKeySettings expectedChroma = chroma;
  expectedChroma.color = {9, 8, 7};
  // Zero is a real value here: copyWith() has to tell a given 0.0 from a field that was not given,
  // or spill would stay at 0.75.
  expectedChroma.spill = 0;
  EXPECT_EQ(chroma.copyWith({.color = Rgb{9, 8, 7}, .spill = 0.0}), expectedChroma);

  const BackgroundEffect background = everythingChanged().background;
  BackgroundEffect expectedBackground = background;
  expectedBackground.blur = 3;
  EXPECT_EQ(background.copyWith({.blur = 3}), expectedBackground);
}

TEST(CopyWithTest, OutputSettingsKeepsPipRect) {
  const OutputSettings original = everythingChanged();
  OutputSettings expected = original;
  expected.width = 640;
  // false, the default rectangle and -1 match the defaults, yet they must replace the old values;
  // treating them as not given would leave pipSource at 5.
  expected.mirror = false;
  expected.crop = NormRect{};
  expected.pipSource = -1;
  OutputSettings changed =
      original.copyWith({.width = 640, .mirror = false, .crop = NormRect{}, .pipSource = -1});
  EXPECT_EQ(changed, expected);
  EXPECT_EQ(changed.pipRect, original.pipRect);
  EXPECT_EQ(original.copyWith({}), original);
}

TEST(ToMapTest, KeyOrderKindsAndValues) {
  const OutputSettings s = everythingChanged();
  const toolkit::Map map = s.toMap();
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"width", "height", "fps", "rotation", "mirror", "flip", "crop",
                                                    "fit", "adjust", "chroma", "beautify", "background", "autoFrame",
                                                    "lowLight", "pipSource", "pipRect"}));
  EXPECT_EQ(*map.find("width"), toolkit::Value(1920));
  EXPECT_EQ(*map.find("rotation"), toolkit::Value(90));
  EXPECT_EQ(*map.find("mirror"), toolkit::Value(true));
  EXPECT_EQ(*map.find("crop"), toolkit::Value(toolkit::List{0.1, 0.2, 0.5, 0.6}));
  EXPECT_EQ(*map.find("fit"), toolkit::Value("stretch"));
  EXPECT_EQ(*map.find("beautify"), toolkit::Value(0.45));
  EXPECT_EQ(*map.find("pipSource"), toolkit::Value(std::int64_t{5}));
  EXPECT_EQ(*map.find("pipRect"), toolkit::Value(toolkit::List{0.05, 0.1, 0.3, 0.25}));

  const toolkit::Map& adjust = mapAt(map, "adjust");
  EXPECT_EQ(keysOf(adjust), (std::vector<std::string>{"brightness", "contrast", "saturation", "exposure", "gamma",
                                                       "temperature", "tint", "hue", "sharpness", "vignette", "filter",
                                                       "filterStrength"}));
  EXPECT_EQ(*adjust.find("saturation"), toolkit::Value(-0.3));
  EXPECT_EQ(*adjust.find("filter"), toolkit::Value(7));  // noir by index
  EXPECT_EQ(*adjust.find("filterStrength"), toolkit::Value(0.25));

  EXPECT_EQ(mapAt(map, "chroma"), (toolkit::Map{{"enabled", true},
                                                {"color", toolkit::List{1, 2, 3}},
                                                {"threshold", 0.3},
                                                {"smoothness", 0.1},
                                                {"spill", 0.75}}));
  // Mode travels as an index (none 0, blur 1, replace 2, color 3), unlike fit, which the map
  // carries by name.
  EXPECT_EQ(mapAt(map, "background"),
            (toolkit::Map{{"mode", 3}, {"blur", 12}, {"color", toolkit::List{200, 100, 50}}}));
}

TEST(ToJsonTest, IsTheMapWithFilterAndModeByName) {
  const OutputSettings s = everythingChanged();
  const ordered_json json = s.toJson();
  EXPECT_EQ(keysOf(json), keysOf(s.toMap()));
  EXPECT_EQ(json["fit"], "stretch");
  EXPECT_EQ(json["adjust"]["filter"], "noir");
  EXPECT_EQ(json["background"]["mode"], "color");
  EXPECT_EQ(keysOf(json["adjust"]), keysOf(mapAt(s.toMap(), "adjust")));
  EXPECT_EQ(keysOf(json["background"]), (std::vector<std::string>{"mode", "blur", "color"}));
  // Comparing the whole text also pins the key order at each level and the number format: doubles
  // come out in short form, such as 0.1.
  EXPECT_EQ(json.dump(),
            R"({"width":1920,"height":1080,"fps":60,"rotation":90,"mirror":true,"flip":true,)"
            R"("crop":[0.1,0.2,0.5,0.6],"fit":"stretch",)"
            R"("adjust":{"brightness":0.1,"contrast":0.2,"saturation":-0.3,"exposure":0.4,"gamma":1.5,)"
            R"("temperature":-0.6,"tint":0.7,"hue":12.5,"sharpness":0.8,"vignette":0.9,"filter":"noir",)"
            R"("filterStrength":0.25},)"
            R"("chroma":{"enabled":true,"color":[1,2,3],"threshold":0.3,"smoothness":0.1,"spill":0.75},)"
            R"("beautify":0.45,"background":{"mode":"color","blur":12,"color":[200,100,50]},)"
            R"("autoFrame":true,"lowLight":true,"pipSource":5,"pipRect":[0.05,0.1,0.3,0.25]})");
}

TEST(FromJsonTest, RoundTripRestoresAllButPipSource) {
  const OutputSettings s = everythingChanged();
  OutputSettings expected = s;
  // toJson() writes pipSource (5 in the text), but fromJson() ignores it and leaves the default
  // -1.
  expected.pipSource = -1;
  EXPECT_EQ(OutputSettings::fromJson(ordered_json::parse(s.toJson().dump())), expected);
  EXPECT_EQ(OutputSettings::fromJson(OutputSettings{}.toJson()), OutputSettings{});
}

TEST(FromJsonTest, ToleratesMissingAndWrongEntries) {
  // A rejected entry loses just itself: with "mode": 2, "blur": 3.9 and a two-element color, the
  // mode and color stay at their defaults and blur still becomes 3. JSON takes enums by name, so
  // the index that toMap() uses for the mode is not accepted.
  struct Case {
    // Numbers are cut toward zero and held to the int range: 640.9 gives 640, -480.7 gives -480
    // and 1e12 gives 2147483647. Strings are not converted to numbers, 1 is not taken as true, and
    // a rectangle needs exactly four numbers.
    const char* json;
    OutputSettings expected;
  } cases[] = {
      {R"({"fit": "zoom"})", {}},
      {R"({"fit": 1})", {}},
      {R"({"fit": "fit"})", {.fit = FitMode::fit}},
      {R"({"crop": [0, 0, 1]})", {}},
      {R"({"crop": [0, 0, "1", 1]})", {}},
      {R"({"crop": [0.1, 0.2, 0.3, 0.4, 0.5]})", {}},
      {R"({"crop": [0, 0.5, 1, 0.5]})", {.crop = {0, 0.5, 1, 0.5}}},
      {R"({"background": {"mode": "replace"}})", {.background = {.mode = BackgroundMode::replace}}},
      {R"({"background": {"mode": 2, "blur": 3.9, "color": [1, 2]}})", {.background = {.blur = 3}}},
      {R"({"background": "blur"})", {}},
      {R"({"pipSource": 5})", {}},
      {R"({"width": 640.9, "height": -480.7, "fps": "60", "rotation": null})", {.width = 640, .height = -480}},
      {R"({"width": 1e12})", {.width = 2147483647}},
      {R"({"mirror": 1, "flip": "true", "autoFrame": true, "lowLight": false})", {.autoFrame = true}},
      {R"({"adjust": [1, 2]})", {}},
      {R"({"adjust": {"gamma": 2, "filter": "sepia", "hue": "x"}})",
       {.adjust = {.gamma = 2, .filter = ColorLook::sepia}}},
      {R"({"adjust": {"filter": 2}})", {}},
      {R"({"chroma": {"enabled": 1, "color": [10.9, 20, 30]}})", {.chroma = {.color = {10, 20, 30}}}},
      {R"({"chroma": {"color": [10, "20", 30], "spill": 0}})", {.chroma = {.spill = 0}}},
      {R"({"pipRect": [0, 0, 0.5, 0.5], "beautify": 0.3})", {.beautify = 0.3, .pipRect = {0, 0, 0.5, 0.5}}},
      {R"([1, 2, 3])", {}},
      {R"("settings")", {}},
      {R"(null)", {}},
      {R"({})", {}},
  };
  for (const auto& c : cases) {
    // parse() throws on malformed text, so each row has to be valid JSON; an array, a string or
    // null at the top level parses and then gives all defaults.
    EXPECT_EQ(OutputSettings::fromJson(ordered_json::parse(c.json)), c.expected) << c.json;
  }
}
