/*
 * Describes the effects panel in both directions: from settings to rows, and from an edited row
 * back to settings. effectsPanelSections assembles five sections, and effectsOutputChange takes a
 * row's id and new value and returns a changed copy of the settings. Both sides share the row ids,
 * the mode names, the colour text and the slider table, so a change to one of these must suit
 * both. Image and time-lapse rows lie outside the output settings, and effectsOutputChange returns
 * nullopt for them.
 */
#include "rows/effects_panel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "rows/row_makers.h"
#include "rows/setting_texts.h"
#include "segmentation_need.h"

namespace tavio::app {

// The header declares these four extern, which gives them external linkage; a plain
// namespace-scope const would be private to this translation unit.
const QString kBackgroundImageRow = QStringLiteral("backgroundImage");
const QString kOverlayImageRow = QStringLiteral("overlayImage");
const QString kOverlayRemoveRow = QStringLiteral("overlayRemove");
const QString kTimelapseRow = QStringLiteral("timelapse");

namespace {

struct ModeOption {
  BackgroundMode mode;
  const char* labelKey;
};

constexpr std::array<ModeOption, 4> kModeOptions{{{BackgroundMode::none, "bgNone"},
                                                  {BackgroundMode::blur, "bgBlur"},
                                                  {BackgroundMode::replace, "bgReplace"},
                                                  {BackgroundMode::color, "bgColor"}}};

constexpr int kBlurMin = 2;
constexpr int kBlurMax = 24;

constexpr std::array<Rgb, 6> kBackgroundColors{
    {{20, 20, 24}, {245, 245, 247}, {10, 132, 255}, {48, 209, 88}, {255, 159, 10}, {191, 90, 242}}};
// Green and blue screens.
constexpr std::array<Rgb, 2> kKeyColors{{{0, 177, 64}, {0, 71, 187}}};

// The chroma key's sliders; the row id is also the title's string key.
struct KeySlider {
  const char* key;
  // A pointer to member lets one table entry serve both to read the setting for its row and to
  // write it back when the slider moves.
  double ChromaKeySettings::*field;
  double from;
  double to;
};

constexpr std::array<KeySlider, 3> kKeySliders{{{"threshold", &ChromaKeySettings::threshold, 0.02, 0.6},
                                                {"smoothness", &ChromaKeySettings::smoothness, 0, 0.4},
                                                {"spill", &ChromaKeySettings::spill, 0, 1}}};

// Both the choices offered and the values isTimelapseFactor accepts come from this list, so a
// factor added here is covered in both places.
constexpr std::array<int, 6> kTimelapseFactors{1, 2, 4, 8, 16, 30};

constexpr std::array<const char*, 5> kImageExtensions{"png", "jpg", "jpeg", "bmp", "webp"};

const QString kBackground = QStringLiteral("background");
const QString kBlur = QStringLiteral("blur");
const QString kBackgroundColor = QStringLiteral("backgroundColor");
const QString kChromaKey = QStringLiteral("chromaKey");
const QString kChromaColor = QStringLiteral("chromaColor");
const QString kBeautify = QStringLiteral("beautify");
const QString kAutoFrame = QStringLiteral("autoFrame");

// The name is the row's value and option value, and effectsOutputChange parses it back with
// backgroundModeFromName.
QString modeName(BackgroundMode mode) { return nameText(backgroundModeName(mode)); }

template <size_t N>
PanelRow swatches(QString id, const std::array<Rgb, N>& colors, const Rgb& current) {
  // The current colour is the row's value in the same text form as the options, so they can be
  // compared directly. A colour outside the palette matches no option.
  PanelRow row = makeRow(RowKind::Swatches, std::move(id), QString(), colorText(current));
  // Labelled by their colour's code, which is what a screen reader can say of them.
  for (const Rgb& color : colors) row.options.push_back({colorText(color), colorText(color)});
  return row;
}

PanelRow filePicker(QString id, QString title, QString icon, const std::optional<QString>& path) {
  // The value holds the full path while the subtitle shows just the file name; with no file chosen
  // both are empty.
  PanelRow row = makeRow(RowKind::FilePicker, std::move(id), std::move(title), path.value_or(QString()));
  row.subtitle = path ? fileNameOf(*path) : QString();
  row.icon = std::move(icon);
  return row;
}

PanelSection backgroundSection(const lumacast::TavioStrings& s, const EffectsPanelInput& input) {
  const BackgroundEffect& background = input.output.background;
  PanelRow mode = makeRow(RowKind::Choice, kBackground, s.t(kBackground), modeName(background.mode));
  for (const ModeOption& option : kModeOptions) {
    mode.options.push_back({modeName(option.mode), s.t(QString::fromLatin1(option.labelKey))});
  }
  PanelSection section{s.t(kBackground), {mode}};
  // Only the selected mode's own control follows the mode choice, and none adds nothing.
  switch (background.mode) {
    case BackgroundMode::blur: {
      PanelRow blur = makeSlider(kBlur, s.t(QStringLiteral("bgBlur")), background.blur, kBlurMin, kBlurMax,
                             wholeText(background.blur));
      // One division per whole step: 24 - 2 = 22, so the slider stops on integers, as the setting
      // is stored.
      blur.divisions = kBlurMax - kBlurMin;
      section.rows.push_back(blur);
      break;
    }
    case BackgroundMode::replace:
      section.rows.push_back(
          filePicker(kBackgroundImageRow, s.t(QStringLiteral("chooseImage")), QStringLiteral("image"), input.backgroundImage));
      break;
    case BackgroundMode::color:
      section.rows.push_back(swatches(kBackgroundColor, kBackgroundColors, background.color));
      break;
    case BackgroundMode::none:
      break;
  }
  // The check holds only when an error is present, which is what allows the dereference for the
  // subtitle.
  if (segmenterErrorShown(input.segmenterError, input.output)) {
    // No id: nothing to do when it is tapped.
    PanelRow error = makeAction(QString(), s.t(QStringLiteral("segmenterFailed")), QStringLiteral("error"));
    error.subtitle = *input.segmenterError;
    section.rows.push_back(error);
  }
  return section;
}

PanelSection chromaSection(const lumacast::TavioStrings& s, const ChromaKeySettings& chroma) {
  PanelSection section{s.t(kChromaKey), {makeRow(RowKind::Switch, kChromaKey, s.t(kChromaKey), chroma.enabled)}};
  // The colour and the sliders are hidden while the key is off, but their settings keep their
  // values.
  if (!chroma.enabled) return section;
  section.rows.push_back(swatches(kChromaColor, kKeyColors, chroma.color));
  for (const KeySlider& key : kKeySliders) {
    // The same text is row id, string key and lookup key in effectsOutputChange, so renaming one
    // means changing the translations too.
    const QString id = QString::fromLatin1(key.key);
    const double value = chroma.*key.field;
    section.rows.push_back(makeSlider(id, s.t(id), value, key.from, key.to, percentText(value)));
  }
  return section;
}

PanelSection beautifySection(const lumacast::TavioStrings& s, const OutputSettings& output) {
  const QString title = s.t(QStringLiteral("beauty"));
  return {title,
          {makeSlider(kBeautify, title, output.beautify, 0, 1, percentText(output.beautify)),
           makeRow(RowKind::Switch, kAutoFrame, s.t(kAutoFrame), output.autoFrame)}};
}

PanelSection overlaySection(const lumacast::TavioStrings& s, const std::optional<QString>& overlay) {
  PanelSection section{
      s.t(QStringLiteral("overlay")),
      {filePicker(kOverlayImageRow, s.t(QStringLiteral("chooseImage")), QStringLiteral("layers"), overlay)}};
  // The remove row exists only while there is an overlay to remove.
  if (overlay) {
    section.rows.push_back(makeAction(kOverlayRemoveRow, s.t(QStringLiteral("remove")), QStringLiteral("close")));
  }
  return section;
}

PanelSection timelapseSection(const lumacast::TavioStrings& s, int timelapse, bool recording) {
  const QString title = s.t(QStringLiteral("timeLapse"));
  PanelRow choice = makeRow(RowKind::Choice, kTimelapseRow, title, timelapse);
  for (int factor : kTimelapseFactors) {
    // Factor 1 means no speed-up, so it is labelled with the word for none instead of "1×".
    choice.options.push_back({factor, factor == 1 ? s.t(QStringLiteral("none")) : QString::number(factor) + QStringLiteral("×")});
  }
  // The factor stays visible during a recording but cannot be changed from this row.
  choice.enabled = !recording;
  return {title, {choice}};
}

}  // namespace

std::vector<PanelSection> effectsPanelSections(const lumacast::TavioStrings& strings, const EffectsPanelInput& input) {
  return {backgroundSection(strings, input), chromaSection(strings, input.output.chroma),
          beautifySection(strings, input.output), overlaySection(strings, input.overlayImage),
          timelapseSection(strings, input.timelapse, input.recording)};
}

std::optional<OutputSettings> effectsOutputChange(const OutputSettings& settings, const QString& id,
                                                  const QVariant& value) {
  // Edits go to a copy, so an early nullopt leaves the caller's settings as they were.
  OutputSettings changed = settings;
  if (id == kBackground) {
    const auto mode = backgroundModeFromName(value.toString().toStdString());
    if (!mode) return std::nullopt;
    changed.background.mode = *mode;
  } else if (id == kBlur) {
    // The slider's value arrives as a number that may have a fraction, so it is rounded to the
    // nearest integer: 7.6 is stored as 8. The range is not checked here.
    changed.background.blur = static_cast<int>(std::lround(value.toDouble()));
  } else if (id == kBackgroundColor || id == kChromaColor) {
    // Both swatch rows share the parsing, and the id then picks which colour is assigned.
    const auto color = colorFromText(value.toString());
    if (!color) return std::nullopt;
    (id == kBackgroundColor ? changed.background.color : changed.chroma.color) = *color;
  } else if (id == kChromaKey) {
    changed.chroma.enabled = value.toBool();
    // A key with nothing behind it would show black: start with a plain colour.
    if (changed.chroma.enabled && settings.background.mode == BackgroundMode::none) {
      // Only none is replaced, so a chosen blur, image or colour stays. Turning the key off again
      // does not bring none back.
      changed.background.mode = BackgroundMode::color;
    }
  } else if (id == kBeautify) {
    changed.beautify = value.toDouble();
  } else if (id == kAutoFrame) {
    changed.autoFrame = value.toBool();
  } else {
    // Any id not handled above is looked up among the key sliders, and an unknown one ends in
    // nullopt. A new row that edits the output settings therefore needs its own branch or a table
    // entry.
    const auto key = std::find_if(kKeySliders.begin(), kKeySliders.end(),
                                  [&](const KeySlider& slider) { return id == QLatin1String(slider.key); });
    if (key == kKeySliders.end()) return std::nullopt;
    changed.chroma.*key->field = value.toDouble();
  }
  return changed;
}

bool isTimelapseFactor(int factor) {
  return std::find(kTimelapseFactors.begin(), kTimelapseFactors.end(), factor) != kTimelapseFactors.end();
}

bool segmenterErrorShown(const std::optional<QString>& error, const OutputSettings& settings) {
  // The settings are part of the test, so an old error disappears from the panel once no enabled
  // effect needs segmentation.
  return error && !error->isEmpty() && needsSegmentation(settings);
}

QString colorText(const Rgb& color) {
  QString text = QStringLiteral("#");
  // Each component is masked to 8 bits and padded to two hex digits, keeping the text at seven
  // characters: {10, 132, 255} gives "#0a84ff".
  for (int component : color) text += QStringLiteral("%1").arg(component & 0xff, 2, 16, QLatin1Char('0'));
  return text;
}

std::optional<Rgb> colorFromText(const QString& text) {
  if (text.size() != 7 || !text.startsWith(QLatin1Char('#'))) return std::nullopt;
  // toLatin1 gives 0 for a character outside Latin-1, which is no hex digit, so such text is
  // rejected. The cast matters because isxdigit must not be given a negative value.
  const auto isHex = [](QChar c) { return std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0; };
  if (!std::all_of(text.begin() + 1, text.end(), isHex)) return std::nullopt;
  Rgb color{};
  // Component i starts at position 1 + 2i, so "#0a84ff" is read as "0a", "84" and "ff", giving 10,
  // 132 and 255. The digit check above is why no conversion result is tested. Upper-case digits
  // are accepted too, although colorText writes lower case.
  for (size_t i = 0; i < color.size(); ++i) color[i] = text.mid(1 + 2 * static_cast<int>(i), 2).toInt(nullptr, 16);
  return color;
}

QStringList imageNameFilters(const lumacast::TavioStrings& strings) {
  QStringList patterns;
  // The patterns are joined with spaces inside one pair of parentheses, the form Qt's file dialogs
  // expect, so all the extensions belong to a single filter.
  for (const char* extension : kImageExtensions) patterns << QStringLiteral("*.") + QLatin1String(extension);
  return {strings.t(QStringLiteral("imageFiles")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
          QLatin1Char(')')};
}

}  // namespace tavio::app
