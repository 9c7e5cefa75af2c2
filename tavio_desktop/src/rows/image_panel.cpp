/*
 * Works in two directions: it turns output settings into panel rows, and turns a row's id and new
 * value back into changed settings. One slider table serves both ways, giving the rows their
 * titles and ranges and telling the change function which field to write. Changes are made on a
 * copy, and an id or value that cannot be used gives nullopt, so the caller's settings stay as
 * they were. Adjustments and the other output settings have separate change functions, each
 * refusing the other's ids. Presets travel by a prefixed row id that holds their name.
 */
#include "rows/image_panel.h"

#include <array>

#include "rows/crop_view.h"
#include "rows/row_makers.h"
#include "rows/setting_texts.h"

namespace tavio::app {

namespace {

struct Size {
  int width;
  int height;
};

constexpr std::array<Size, 9> kOutputSizes{{{640, 360},
                                            {854, 480},
                                            {1280, 720},
                                            {1920, 1080},
                                            {2560, 1440},
                                            {3840, 2160},
                                            {1080, 1920},
                                            {720, 1280},
                                            {1080, 1080}}};

constexpr std::array<int, 4> kFrameRates{15, 24, 30, 60};

// Ties a fit mode to the key of its label. The option's value is the mode's name instead, which
// imageOutputChange reads back with fitModeFromName.
struct FitOption {
  FitMode mode;
  const char* labelKey;
};

constexpr std::array<FitOption, 3> kFitOptions{
    {{FitMode::fill, "fitFill"}, {FitMode::fit, "fitFit"}, {FitMode::stretch, "fitStretch"}}};

// One slider per adjustment; the row id is also the title's string key.
struct AdjustSlider {
  // Also the id that adjustChange looks up, so a renamed key needs a string under the same name.
  const char* key;
  // A pointer to member lets adjustSection read and adjustChange write the same field without a
  // branch per slider. A new adjustment therefore needs just one more table entry and a larger
  // array size.
  double ImageAdjust::*field;
  double from;
  double to;
  QString (*text)(double);
};

constexpr std::array<AdjustSlider, 10> kAdjustSliders{{
    {"brightness", &ImageAdjust::brightness, -1, 1, percentText},
    {"contrast", &ImageAdjust::contrast, -1, 1, percentText},
    {"saturation", &ImageAdjust::saturation, -1, 1, percentText},
    {"exposure", &ImageAdjust::exposure, -2, 2, exposureText},
    {"gamma", &ImageAdjust::gamma, 0.5, 2, gammaText},
    {"temperature", &ImageAdjust::temperature, -1, 1, percentText},
    {"tint", &ImageAdjust::tint, -1, 1, percentText},
    {"hue", &ImageAdjust::hue, -180, 180, hueText},
    {"sharpness", &ImageAdjust::sharpness, 0, 1, percentText},
    {"vignette", &ImageAdjust::vignette, 0, 1, percentText},
}};

// Relies on invert being the last look and on the values running from 0 without gaps, since
// filterSection casts each index to a look. A look added after invert would get no chip.
constexpr int kLookCount = static_cast<int>(ColorLook::invert) + 1;

const QString kOutputSize = QStringLiteral("outputSize");
const QString kFrameRate = QStringLiteral("frameRate");
const QString kFit = QStringLiteral("fit");
const QString kFlip = QStringLiteral("flip");
const QString kZoom = QStringLiteral("zoom");
const QString kPanX = QStringLiteral("panX");
const QString kPanY = QStringLiteral("panY");
const QString kLowLight = QStringLiteral("lowLight");
const QString kFilter = QStringLiteral("filter");
const QString kFilterStrength = QStringLiteral("filterStrength");
// Keeps preset rows apart from the fixed ids: a preset named "flip" becomes "preset:flip" and
// cannot be taken for the flip switch.
const QString kPresetPrefix = QStringLiteral("preset:");

PanelSection outputSection(const lumacast::TavioStrings& s, const OutputSettings& output) {
  PanelRow size = makeRow(RowKind::Dropdown, kOutputSize, s.t(kOutputSize));
  for (const Size& option : kOutputSizes) {
    const QString key = outputSizeKey(option.width, option.height);
    size.options.push_back({key, QStringLiteral("%1 × %2").arg(option.width).arg(option.height)});
    // A size outside the table matches no option, so no value is assigned here and none of the
    // entries is marked as the current one.
    if (option.width == output.width && option.height == output.height) size.value = key;
  }
  PanelRow rate = makeRow(RowKind::Dropdown, kFrameRate, s.t(kFrameRate), output.fps);
  for (int fps : kFrameRates) rate.options.push_back({fps, QString::number(fps)});
  PanelRow fit = makeRow(RowKind::Choice, kFit, s.t(kFit));
  for (const FitOption& option : kFitOptions) {
    const QString name = nameText(fitModeName(option.mode));
    fit.options.push_back({name, s.t(QString::fromLatin1(option.labelKey))});
    if (option.mode == output.fit) fit.value = name;
  }
  PanelRow flip = makeRow(RowKind::Switch, kFlip, s.t(kFlip), output.flip);
  return {s.t(QStringLiteral("output")), {size, rate, fit, flip}};
}

PanelSection cropSection(const lumacast::TavioStrings& s, const OutputSettings& output) {
  // Zoom and pan are not stored; they are worked out from the crop rectangle on each build and
  // turned back into one by imageOutputChange.
  const CropView view = cropView(output.crop);
  PanelRow panX = makeSlider(kPanX, QStringLiteral("↔"), view.panX, -1, 1, panText(view.panX));
  PanelRow panY = makeSlider(kPanY, QStringLiteral("↕"), view.panY, -1, 1, panText(view.panY));
  // Both pan rows depend on the zoom alone, so they are switched on and off together.
  panX.enabled = panY.enabled = panEnabled(view.zoom);
  panX.accessibleTitle = s.t(QStringLiteral("panHorizontal"));
  panY.accessibleTitle = s.t(QStringLiteral("panVertical"));
  return {s.t(QStringLiteral("crop")), {makeSlider(kZoom, s.t(kZoom), view.zoom, 1, 4, zoomText(view.zoom)), panX, panY}};
}

PanelSection adjustSection(const lumacast::TavioStrings& s, const OutputSettings& output) {
  PanelSection section{s.t(QStringLiteral("image")), {}};
  for (const AdjustSlider& adjust : kAdjustSliders) {
    const QString key = QString::fromLatin1(adjust.key);
    // The table's member pointer picks the field, and the same number then feeds both the slider's
    // position and its text.
    const double value = output.adjust.*adjust.field;
    section.rows.push_back(makeSlider(key, s.t(key), value, adjust.from, adjust.to, adjust.text(value)));
  }
  section.rows.push_back(makeRow(RowKind::Switch, kLowLight, s.t(kLowLight), output.lowLight));
  PanelRow reset = makeAction(QStringLiteral("reset"), s.t(QStringLiteral("reset")), QStringLiteral("restart"));
  reset.enabled = resetEnabled(output);
  section.rows.push_back(reset);
  return section;
}

PanelSection filterSection(const lumacast::TavioStrings& s, const OutputSettings& output) {
  PanelRow looks = makeRow(RowKind::Chips, kFilter, QString(), nameText(colorLookName(output.adjust.filter)));
  for (int i = 0; i < kLookCount; ++i) {
    const QString name = nameText(colorLookName(static_cast<ColorLook>(i)));
    // Each look needs its own string under "filter_" plus its name.
    looks.options.push_back({name, s.t(QStringLiteral("filter_") + name)});
  }
  PanelSection section{s.t(kFilter), {looks}};
  // The strength row exists only while a look is chosen, so picking or clearing a look changes the
  // number of rows and not just their values.
  if (output.adjust.filter != ColorLook::none) {
    const double strength = output.adjust.filterStrength;
    section.rows.push_back(makeSlider(kFilterStrength, s.t(kFilterStrength), strength, 0, 1, percentText(strength)));
  }
  return section;
}

PanelSection presetSection(const lumacast::TavioStrings& s, const std::vector<QString>& names) {
  PanelSection section{s.t(QStringLiteral("presets")), {}};
  for (const QString& name : names) {
    PanelRow preset = makeRow(RowKind::Removable, presetRowId(name), name);
    preset.icon = QStringLiteral("bookmark");
    preset.buttonText = s.t(QStringLiteral("delete"));
    section.rows.push_back(preset);
  }
  // Added after the loop, so saving is offered even when there are no presets yet.
  section.rows.push_back(makeAction(QStringLiteral("savePreset"), s.t(QStringLiteral("savePreset")), QStringLiteral("plus")));
  return section;
}

}  // namespace

std::vector<PanelSection> imagePanelSections(const lumacast::TavioStrings& strings, const ImagePanelInput& input) {
  return {outputSection(strings, input.output), cropSection(strings, input.output),
          adjustSection(strings, input.output), filterSection(strings, input.output),
          presetSection(strings, input.presetNames)};
}

QString outputSizeKey(int width, int height) { return QStringLiteral("%1x%2").arg(width).arg(height); }

// Splits at the lower-case "x": "1280x720" gives 1280 and 720. "1280x" fails on its empty second
// part, "1x2x3" on having three parts, and "0x720" on the zero. Any positive pair passes, whether
// or not the dropdown lists it.
std::optional<std::pair<int, int>> outputSizeFromKey(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('x'));
  if (parts.size() != 2) return std::nullopt;
  bool widthOk = false, heightOk = false;
  const int width = parts[0].toInt(&widthOk);
  const int height = parts[1].toInt(&heightOk);
  if (!widthOk || !heightOk || width <= 0 || height <= 0) return std::nullopt;
  return std::pair{width, height};
}

// The look and its strength are handled first because they have no entry in the slider table. An
// unknown look name gives nullopt, the same answer as for a row that is no adjustment.
std::optional<ImageAdjust> adjustChange(const ImageAdjust& adjust, const QString& id, const QVariant& value) {
  ImageAdjust changed = adjust;
  if (id == kFilter) {
    const auto look = colorLookFromName(value.toString().toStdString());
    if (!look) return std::nullopt;
    changed.filter = *look;
    return changed;
  }
  if (id == kFilterStrength) {
    changed.filterStrength = value.toDouble();
    return changed;
  }
  for (const AdjustSlider& slider : kAdjustSliders) {
    if (id != QLatin1String(slider.key)) continue;
    changed.*slider.field = value.toDouble();
    return changed;
  }
  return std::nullopt;
}

// Returns the complete settings with one row's change applied, so fields the row does not concern
// keep their values. Adjustment ids end in the last branch with nullopt.
std::optional<OutputSettings> imageOutputChange(const OutputSettings& settings, const QString& id,
                                                const QVariant& value) {
  OutputSettings changed = settings;
  if (id == kOutputSize) {
    const auto size = outputSizeFromKey(value.toString());
    if (!size) return std::nullopt;
    changed.width = size->first;
    changed.height = size->second;
  } else if (id == kFrameRate) {
    bool ok = false;
    const int fps = value.toInt(&ok);
    if (!ok || fps <= 0) return std::nullopt;
    changed.fps = fps;
  } else if (id == kFit) {
    const auto fit = fitModeFromName(value.toString().toStdString());
    if (!fit) return std::nullopt;
    changed.fit = *fit;
  } else if (id == kFlip) {
    changed.flip = value.toBool();
  } else if (id == kLowLight) {
    changed.lowLight = value.toBool();
  } else if (id == kZoom || id == kPanX || id == kPanY) {
    // The new number with the two others as they read now.
    CropView view = cropView(settings.crop);
    // A reference into the view, so that the assignment below changes what cropOf reads; with a
    // copy the crop would come out as before.
    double& number = id == kZoom ? view.zoom : id == kPanX ? view.panX : view.panY;
    number = value.toDouble();
    changed.crop = cropOf(view);
  } else {
    return std::nullopt;
  }
  return changed;
}

bool resetEnabled(const OutputSettings& settings) { return !settings.adjust.isDefault() || settings.lowLight; }

// Replaces all adjustments with their defaults and then copies the look and its strength back. An
// adjustment field added later is thus reset without a change here, while a field that should
// survive a reset has to be copied back as well.
OutputSettings resetImage(const OutputSettings& settings) {
  OutputSettings reset = settings;
  reset.adjust = ImageAdjust{};
  reset.adjust.filter = settings.adjust.filter;
  reset.adjust.filterStrength = settings.adjust.filterStrength;
  reset.lowLight = false;
  return reset;
}

QString presetRowId(const QString& name) { return kPresetPrefix + name; }

std::optional<QString> presetNameOfRow(const QString& id) {
  if (!id.startsWith(kPresetPrefix)) return std::nullopt;
  // Cuts off only the first prefix, so a preset that is itself named "preset:a" comes back whole
  // from "preset:preset:a".
  return id.mid(kPresetPrefix.size());
}

// "  Desk  " is saved as "Desk", while spaces inside a name stay. Input of spaces alone counts as
// empty.
std::optional<QString> presetNameToSave(const QString& typed) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

}  // namespace tavio::app
