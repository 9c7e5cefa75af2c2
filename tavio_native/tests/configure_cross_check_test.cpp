// The app's output settings against the plug-in's reading of them. The two sides share no code
// (the app side is Qt, the native side is not), so each declares its fields once and this test
// holds one against the other: every key the app sends is read by the plug-in into a field that
// gives the same value back, and the plug-in reads no key the app does not know of except those
// listed here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "configure_map.h"
#include "tavio_native/output_settings.h"

namespace {

using toolkit::List;
using toolkit::Map;
using toolkit::Value;
using Path = std::vector<std::string>;

// Read by the pipeline with its own default; the app does not set it.
const std::vector<Path> kNativeOnly{{"autoFramePadding"}};

void collectLeaves(const Map& map, const Path& prefix, std::vector<Path>& out) {
  for (const auto& [key, value] : map) {
    Path path = prefix;
    path.push_back(key);
    if (value.isMap()) {
      collectLeaves(value.asMap(), path, out);
    } else {
      out.push_back(path);
    }
  }
}

std::vector<Path> leaves(const Map& map) {
  std::vector<Path> out;
  collectLeaves(map, {}, out);
  return out;
}

const Value* at(const Map& map, const Path& path) {
  const Map* current = &map;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Value* inner = current->find(path[i]);
    if (inner == nullptr || !inner->isMap()) return nullptr;
    current = &inner->asMap();
  }
  return current->find(path.back());
}

Map withLeaf(const Map& map, const Path& path, std::size_t depth, const Value& value) {
  Map copy = map;
  if (depth + 1 == path.size()) {
    copy.set(path[depth], value);
  } else {
    copy.set(path[depth], withLeaf(map.find(path[depth])->asMap(), path, depth + 1, value));
  }
  return copy;
}

// A value unlike the default and inside every range the plug-in holds values to.
Value probe(const Value& value) {
  if (value.isBool()) return !value.asBool();
  if (value.isInt()) return value.asInt() == 0 ? std::int64_t{90} : value.asInt() / 2;
  if (value.isDouble()) return value.asDouble() == 0 ? 0.25 : value.asDouble() / 2;
  if (value.isList()) {
    List list;
    for (const Value& element : value.asList()) list.push_back(probe(element));
    return list;
  }
  // The only texts are the fit mode's names: the next one.
  const auto fit = tavio::app::fitModeFromName(value.asString());
  EXPECT_TRUE(fit) << "no probe for the text " << value.asString();
  return std::string(tavio::app::fitModeName(static_cast<tavio::app::FitMode>((static_cast<int>(*fit) + 1) % 3)));
}

// Numbers as the same number whether sent as integer or real; the native side keeps floats.
bool same(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return std::abs(a.asNumber() - b.asNumber()) <= 1e-6 * (1 + std::abs(a.asNumber()));
  if (a.isList() && b.isList()) {
    if (a.asList().size() != b.asList().size()) return false;
    for (std::size_t i = 0; i < a.asList().size(); ++i) {
      if (!same(a.asList()[i], b.asList()[i])) return false;
    }
    return true;
  }
  return a == b;
}

std::string name(const Path& path) {
  std::string text;
  for (const auto& key : path) text += (text.empty() ? "" : ".") + key;
  return text;
}

tavio::PipelineConfig merged(const Map& map) {
  tavio::PipelineConfig config;
  tavio::MergeConfigureMap(map, config);
  return config;
}

TEST(ConfigureCrossCheckTest, EveryKeyTheAppSendsIsReadIntoAFieldThatGivesItBack) {
  const Map sent = tavio::app::OutputSettings{}.toMap();
  const std::vector<Path> keys = leaves(sent);
  ASSERT_GE(keys.size(), 30u);
  const tavio::PipelineConfig unprobed = merged(sent);
  for (const Path& key : keys) {
    const Value changed = probe(*at(sent, key));
    const Map map = withLeaf(sent, key, 0, changed);
    const tavio::PipelineConfig config = merged(map);
    EXPECT_NE(config, unprobed) << name(key) << " is not read";
    const Map read = tavio::ConfigureMapOf(config);
    const Value* back = at(read, key);
    ASSERT_NE(back, nullptr) << name(key) << " has no native field";
    EXPECT_TRUE(same(*back, changed)) << name(key);
  }
}

TEST(ConfigureCrossCheckTest, ThePluginReadsNoKeyTheAppDoesNotKnow) {
  const std::vector<Path> sent = leaves(tavio::app::OutputSettings{}.toMap());
  for (const Path& key : leaves(tavio::ConfigureMapOf(tavio::PipelineConfig{}))) {
    const bool known = std::find(sent.begin(), sent.end(), key) != sent.end() ||
                       std::find(kNativeOnly.begin(), kNativeOnly.end(), key) != kNativeOnly.end();
    EXPECT_TRUE(known) << name(key);
  }
}

TEST(ConfigureCrossCheckTest, TheNativeMapMergesBackIntoItsConfiguration) {
  tavio::PipelineConfig config;
  config.width = 1920;
  config.rotation = 270;
  config.flip = true;
  config.crop = {0.25f, 0.5f, 0.5f, 0.25f};
  config.fit = tavio::FitMode::fit;
  config.adjust.hue = -90;
  config.adjust.filter = 4;
  config.chroma.color = {1, 2, 3};
  config.backgroundBlur = 30;
  config.autoFramePadding = 1.5f;
  config.pipSource = 42;
  for (const tavio::PipelineConfig& c : {tavio::PipelineConfig{}, config}) {
    EXPECT_EQ(merged(tavio::ConfigureMapOf(c)), c);
  }
}

}  // namespace
