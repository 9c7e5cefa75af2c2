/*
 * Turns the phone's capabilities and camera settings into control rows, and a changed row back
 * into a JSON patch with a single key. Capabilities decide which rows and options appear, and the
 * current modes decide which manual sliders join them. Most row ids double as the patch's key, so
 * an id must not be renamed on one side alone; the shutter is the exception, since its slider runs
 * on a logarithmic scale and the patch carries seconds. Incoming values are checked for type and,
 * for named choices and frame rates, against the tables that the rows use. Anything unusable
 * becomes nullopt and no patch.
 */
#include "rows/phone_controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tavio::app {

namespace {

using lumacast::ExposureMode;
using lumacast::FocusMode;
using lumacast::StreamProfile;
using lumacast::VideoCodec;
using lumacast::VideoResolution;
using lumacast::WhiteBalanceMode;
using nlohmann::ordered_json;

// Listed from small to large, which is the order the dropdown shows. phoneControlPatch accepts
// names from this same table only, so a new resolution has to be added here for both directions.
constexpr std::array kResolutions{VideoResolution::p360,  VideoResolution::p480,  VideoResolution::p720,
                                  VideoResolution::p1080, VideoResolution::p1440, VideoResolution::p2160};
constexpr std::array kFrameRates{15, 24, 30, 60};
constexpr std::array kCodecs{VideoCodec::h264, VideoCodec::hevc, VideoCodec::vp8};
constexpr std::array kProfiles{StreamProfile::lowLatency, StreamProfile::balanced, StreamProfile::quality};
constexpr std::array kFocusModes{FocusMode::auto_, FocusMode::locked, FocusMode::manual};
constexpr std::array kExposureModes{ExposureMode::auto_, ExposureMode::locked, ExposureMode::manual};
constexpr std::array kWhiteBalanceModes{WhiteBalanceMode::auto_, WhiteBalanceMode::locked, WhiteBalanceMode::manual};

constexpr double kZoomCeiling = 10.0;
// Keeps the zoom slider from having equal ends when the phone reports the same minimum and
// maximum.
constexpr double kZoomMinimumSpan = 0.1;
constexpr double kFastestShutter = 1.0 / 8000;
constexpr double kSlowestShutter = 1.0 / 4;
constexpr double kDefaultShutter = 1.0 / 60;
constexpr double kDefaultFocusDistance = 0.5;
constexpr double kDefaultKelvin = 5500;

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

// Gives resolutions a single number to compare by. The cast comes before the multiplication, so
// the product is computed as a long.
long pixels(VideoResolution value) { return static_cast<long>(lumacast::width(value)) * lumacast::height(value); }

PanelRow dropdown(QString id, QString title, QVariant value, std::vector<PanelOption> options) {
  PanelRow row;
  row.kind = RowKind::Dropdown;
  row.id = std::move(id);
  row.title = std::move(title);
  row.value = std::move(value);
  row.options = std::move(options);
  return row;
}

PanelRow switchRow(QString id, QString title, bool value) {
  PanelRow row;
  row.kind = RowKind::Switch;
  row.id = std::move(id);
  row.title = std::move(title);
  row.value = value;
  return row;
}

PanelRow slider(QString id, QString title, SliderRange range, double value, QString valueText) {
  PanelRow row;
  row.kind = RowKind::Slider;
  row.id = std::move(id);
  row.title = std::move(title);
  row.from = range.from;
  row.to = range.to;
  row.value = value;
  row.valueText = std::move(valueText);
  return row;
}

SliderRange rangeOf(const lumacast::NumRange& range) { return {range.min, range.max}; }

// The three modes share their wire names, which are also the keys of their labels.
template <typename Mode, std::size_t N>
PanelRow modeChoice(const lumacast::TavioStrings& strings, QString id, QString title, const std::array<Mode, N>& modes,
                    Mode current, bool lockable, bool manual) {
  // Modes the phone cannot do get no option, while the automatic mode passes in every case. The
  // row's value is still the current mode, so a mode that was filtered out here leaves no option
  // marked. The filter names Mode::locked and Mode::manual, so each mode type used with it needs
  // both.
  PanelRow row;
  row.kind = RowKind::Choice;
  row.id = std::move(id);
  row.title = std::move(title);
  row.value = text(lumacast::name(current));
  for (Mode mode : modes) {
    if ((mode == Mode::locked && !lockable) || (mode == Mode::manual && !manual)) continue;
    const QString wire = text(lumacast::name(mode));
    row.options.push_back({wire, strings.t(wire)});
  }
  return row;
}

PanelSection cameraSection(const lumacast::TavioStrings& strings, const lumacast::DeviceCaps& caps,
                           const lumacast::CameraSettings& settings) {
  PanelSection section{strings.t(QStringLiteral("phoneCamera")), {}};
  // Without any lens the row is left out, which also keeps front() below from being called on an
  // empty list. When no lens is set, the first one is shown as chosen.
  if (!caps.lenses.empty()) {
    std::vector<PanelOption> lenses;
    for (const lumacast::LensInfo& lens : caps.lenses) lenses.push_back({text(lens.id), lensLabel(strings, lens)});
    section.rows.push_back(dropdown(QStringLiteral("lensId"), strings.t(QStringLiteral("lens")),
                                    text(settings.lensId.value_or(caps.lenses.front().id)), std::move(lenses)));
  }
  std::vector<PanelOption> resolutions;
  for (VideoResolution resolution : resolutionChoices(caps.maxResolution)) {
    resolutions.push_back({text(lumacast::name(resolution)), text(lumacast::label(resolution))});
  }
  // The value is the resolution limited to the phone's maximum, not the raw setting, to go with
  // choices that stop at that maximum.
  section.rows.push_back(dropdown(QStringLiteral("resolution"), strings.t(QStringLiteral("resolution")),
                                  text(lumacast::name(shownResolution(settings.resolution, caps.maxResolution))),
                                  std::move(resolutions)));
  std::vector<PanelOption> rates;
  for (int fps : frameRateChoices(caps.maxFps)) rates.push_back({fps, QString::number(fps)});
  section.rows.push_back(
      dropdown(QStringLiteral("fps"), strings.t(QStringLiteral("frameRate")), settings.fps, std::move(rates)));
  std::vector<PanelOption> codecs;
  for (VideoCodec codec : codecChoices(caps))
    codecs.push_back({text(lumacast::name(codec)), text(lumacast::label(codec))});
  section.rows.push_back(dropdown(QStringLiteral("codec"), strings.t(QStringLiteral("codec")),
                                  text(lumacast::name(settings.codec)), std::move(codecs)));
  std::vector<PanelOption> profiles;
  for (StreamProfile profile : kProfiles) {
    profiles.push_back({text(lumacast::name(profile)), text(lumacast::label(profile))});
  }
  section.rows.push_back(dropdown(QStringLiteral("profile"), strings.t(QStringLiteral("profile")),
                                  text(lumacast::name(settings.profile)), std::move(profiles)));
  PanelRow orientation;
  orientation.kind = RowKind::Choice;
  orientation.id = QStringLiteral("landscape");
  orientation.title = strings.t(QStringLiteral("orientation"));
  // The option values are booleans rather than names, because phoneControlPatch reads "landscape"
  // with flagOf, which refuses strings.
  orientation.value = settings.landscape;
  orientation.options = {{true, strings.t(QStringLiteral("landscape"))},
                         {false, strings.t(QStringLiteral("portrait"))}};
  section.rows.push_back(std::move(orientation));
  section.rows.push_back(switchRow(QStringLiteral("torch"), strings.t(QStringLiteral("torch")), settings.torch));
  section.rows.push_back(
      switchRow(QStringLiteral("dimScreen"), strings.t(QStringLiteral("dimScreen")), settings.dimScreen));
  return section;
}

PanelSection focusSection(const lumacast::TavioStrings& strings, const lumacast::DeviceCaps& caps,
                          const lumacast::CameraSettings& settings) {
  PanelSection section{strings.t(QStringLiteral("focus")), {}};
  section.rows.push_back(modeChoice(strings, QStringLiteral("focusMode"), strings.t(QStringLiteral("focus")),
                                    kFocusModes, settings.focusMode, caps.focusLock, caps.manualFocus));
  // The slider needs the mode and the capability together: manual mode on a phone without manual
  // focus gets no slider. A distance that was never set shows as 0.5, the middle of the range.
  if (settings.focusMode == FocusMode::manual && caps.manualFocus) {
    const double distance = settings.focusDistance.value_or(kDefaultFocusDistance);
    section.rows.push_back(slider(QStringLiteral("focusDistance"), strings.t(QStringLiteral("manual")), {0, 1},
                                  distance, focusDistanceText(distance)));
  }
  if (caps.focusPoint) {
    PanelRow hint;
    hint.kind = RowKind::Text;
    hint.id = QStringLiteral("tapToFocus");
    hint.title = strings.t(QStringLiteral("tapToFocus"));
    hint.icon = QStringLiteral("focus");
    section.rows.push_back(std::move(hint));
  }
  return section;
}

PanelSection exposureSection(const lumacast::TavioStrings& strings, const lumacast::DeviceCaps& caps,
                             const lumacast::CameraSettings& settings) {
  PanelSection section{strings.t(QStringLiteral("exposure")), {}};
  // Manual exposure is offered as soon as the phone can set either ISO or shutter. The sliders
  // below are checked one by one, so a phone with ISO alone gets the manual mode with just that
  // slider.
  section.rows.push_back(modeChoice(strings, QStringLiteral("exposureMode"), strings.t(QStringLiteral("exposure")),
                                    kExposureModes, settings.exposureMode, caps.exposureLock,
                                    caps.iso.has_value() || caps.shutter));
  // "EV" and "K" are unit symbols, the same in every language.
  if (caps.exposureBias) {
    // Offered in every exposure mode, unlike the two sliders after it, which wait for manual.
    section.rows.push_back(slider(QStringLiteral("exposureBias"), QStringLiteral("EV"), rangeOf(*caps.exposureBias),
                                  settings.exposureBias, exposureBiasText(settings.exposureBias)));
  }
  const bool manual = settings.exposureMode == ExposureMode::manual;
  if (manual && caps.iso) {
    // An ISO that was never set is shown at the low end of the phone's range.
    const double iso = settings.iso.value_or(caps.iso->min);
    section.rows.push_back(
        slider(QStringLiteral("iso"), strings.t(QStringLiteral("iso")), rangeOf(*caps.iso), iso, isoText(iso)));
  }
  if (manual && caps.shutter) {
    // The slider holds the base-2 logarithm of the seconds, so equal distances along it are equal
    // ratios of exposure time.
    const double value = shutterScaleValue(settings.shutterSeconds);
    section.rows.push_back(slider(QStringLiteral("shutter"), strings.t(QStringLiteral("shutter")), shutterScaleRange(),
                                  value, shutterText(value)));
  }
  return section;
}

PanelSection whiteBalanceSection(const lumacast::TavioStrings& strings, const lumacast::DeviceCaps& caps,
                                 const lumacast::CameraSettings& settings) {
  PanelSection section{strings.t(QStringLiteral("whiteBalance")), {}};
  section.rows.push_back(modeChoice(
      strings, QStringLiteral("whiteBalanceMode"), strings.t(QStringLiteral("whiteBalance")), kWhiteBalanceModes,
      settings.whiteBalanceMode, caps.whiteBalanceLock, caps.whiteBalanceKelvin.has_value()));
  // As with focus, the slider needs manual mode and the phone's own range; the latter also
  // supplies the slider's ends.
  if (settings.whiteBalanceMode == WhiteBalanceMode::manual && caps.whiteBalanceKelvin) {
    const double kelvin = settings.kelvin.value_or(kDefaultKelvin);
    section.rows.push_back(slider(QStringLiteral("kelvin"), QStringLiteral("K"), rangeOf(*caps.whiteBalanceKelvin),
                                  kelvin, kelvinText(kelvin)));
  }
  return section;
}

// Values as QML hands them over: strings, booleans and numbers of the expected type only.
std::optional<QString> stringOf(const QVariant& value) {
  // The type is checked because toString() would also turn numbers and booleans into text.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

std::optional<double> numberOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<bool> flagOf(const QVariant& value) {
  // toBool() would take any nonzero number as true, so only a real boolean gets through.
  if (value.typeId() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

// The wire name of the value, when it names one of `all`.
template <typename Enum, std::size_t N>
std::optional<std::string> wireNameOf(const QVariant& value, const std::array<Enum, N>& all) {
  // The name is returned only once it matches an entry of the list, so an unknown one never
  // reaches a patch.
  const std::optional<QString> name = stringOf(value);
  if (!name) return std::nullopt;
  for (Enum candidate : all) {
    if (text(lumacast::name(candidate)) == *name) return name->toStdString();
  }
  return std::nullopt;
}

// Passes an empty value on as nullopt, so a reader that refused its input can be handed in
// directly and the callers need no check of their own.
template <typename T>
std::optional<ordered_json> patchOf(const char* key, const std::optional<T>& value) {
  if (!value) return std::nullopt;
  ordered_json patch = ordered_json::object();
  patch[key] = *value;
  return patch;
}

}  // namespace

std::vector<PanelSection> phoneControlsSections(const lumacast::TavioStrings& strings, const lumacast::DeviceCaps& caps,
                                                const lumacast::CameraSettings& settings) {
  std::vector<PanelSection> sections{cameraSection(strings, caps, settings)};
  if (caps.zoom) {
    // The empty title means no header, as the slider already carries the word "zoom" itself.
    sections.push_back({QString(),
                        {slider(QStringLiteral("zoom"), strings.t(QStringLiteral("zoom")), zoomSliderRange(*caps.zoom),
                                settings.zoom, zoomText(settings.zoom))}});
  }
  sections.push_back(focusSection(strings, caps, settings));
  sections.push_back(exposureSection(strings, caps, settings));
  // Left out when automatic would be the only mode. Focus and exposure have no such test and are
  // present for every phone.
  if (caps.whiteBalanceLock || caps.whiteBalanceKelvin)
    sections.push_back(whiteBalanceSection(strings, caps, settings));
  return sections;
}

// A label sent by the phone wins. Otherwise the side is translated and a lens that is not the main
// one gets its kind after a middle dot, as the wire name and so untranslated. The main back camera
// is just the word for "back".
QString lensLabel(const lumacast::TavioStrings& strings, const lumacast::LensInfo& lens) {
  if (lens.label) return text(*lens.label);
  QString label =
      strings.t(lens.facing == lumacast::LensFacing::front ? QStringLiteral("front") : QStringLiteral("back"));
  if (lens.kind != lumacast::LensKind::main) label += QStringLiteral(" \u00b7 ") + text(lumacast::name(lens.kind));
  return label;
}

std::vector<VideoResolution> resolutionChoices(VideoResolution maximum) {
  std::vector<VideoResolution> choices;
  for (VideoResolution resolution : kResolutions) {
    // Equal counts pass, so the phone's maximum is itself among the choices.
    if (pixels(resolution) <= pixels(maximum)) choices.push_back(resolution);
  }
  return choices;
}

VideoResolution shownResolution(VideoResolution set, VideoResolution maximum) {
  return lumacast::clampTo(set, maximum);
}

// A maximum of 30 leaves 15, 24 and 30; one below 15 leaves an empty list.
std::vector<int> frameRateChoices(int maximumFps) {
  std::vector<int> choices;
  for (int fps : kFrameRates) {
    if (fps <= maximumFps) choices.push_back(fps);
  }
  return choices;
}

// Keeps the phone's order and drops repeats, so that a codec listed twice appears once in the
// dropdown.
std::vector<VideoCodec> codecChoices(const lumacast::DeviceCaps& caps) {
  std::vector<VideoCodec> choices;
  for (VideoCodec codec : caps.codecs) {
    if (std::find(choices.begin(), choices.end(), codec) == choices.end()) choices.push_back(codec);
  }
  return choices;
}

// The upper end is the phone's maximum, capped at 10 but at least 0.1 above the minimum. A range
// of 1 to 8 stays as it is, 1 to 20 becomes 1 to 10, and 1 to 1 becomes 1 to 1.1.
SliderRange zoomSliderRange(const lumacast::NumRange& zoom) {
  return {zoom.min, std::max(std::min(zoom.max, kZoomCeiling), zoom.min + kZoomMinimumSpan)};
}

QString focusDistanceText(double distance) { return QString::number(distance, 'f', 2); }

// Writes the plus sign itself, since number() adds none: 0.5 reads "+0.5" and -1 reads "-1.0".
// abs() is there for -0.0, which also passes the >= 0 test.
QString exposureBiasText(double bias) {
  // Zero (also -0.0) reads "+0.0".
  return bias >= 0 ? QStringLiteral("+") + QString::number(std::abs(bias), 'f', 1) : QString::number(bias, 'f', 1);
}

QString isoText(double iso) { return QString::number(std::lround(iso)); }

// Takes the slider's logarithmic value, not seconds. For 1/60 s that value is about -5.91, and its
// inverse is rounded because exp2 may land slightly off 60. With the ends limited by
// shutterSecondsAt, the number after "1/" lies between 4 and 8000.
QString shutterText(double scaleValue) {
  return QStringLiteral("1/") + QString::number(std::lround(1 / shutterSecondsAt(scaleValue)));
}

QString kelvinText(double kelvin) { return QString::number(std::lround(kelvin)) + QStringLiteral(" K"); }

// Runs from about -12.97 for 1/8000 s to -2 for 1/4 s. One step of 1 doubles the time.
SliderRange shutterScaleRange() { return {std::log2(kFastestShutter), std::log2(kSlowestShutter)}; }

// The inverse of shutterSecondsAt for times within the range. An unset, zero or negative time has
// no usable logarithm and counts as 1/60 s.
double shutterScaleValue(std::optional<double> seconds) {
  return std::log2(seconds && *seconds > 0 ? *seconds : kDefaultShutter);
}

// At or beyond either end the constant itself is returned, so the extremes are exact and not the
// rounded result of exp2(log2(x)). In between, -3 gives 1/8 s.
double shutterSecondsAt(double scaleValue) {
  const SliderRange range = shutterScaleRange();
  if (scaleValue <= range.from) return kFastestShutter;
  if (scaleValue >= range.to) return kSlowestShutter;
  return std::exp2(scaleValue);
}

// The way back from a row to the phone: the id picks the reader for its value, and what the reader
// refuses gives nullopt, as does an unknown id. Rows that only inform, such as "tapToFocus", have
// no branch here.
std::optional<ordered_json> phoneControlPatch(const QString& id, const QVariant& value) {
  const std::string key = id.toStdString();
  if (id == QLatin1String("lensId")) {
    const std::optional<QString> lens = stringOf(value);
    // An empty string is refused too, as it names no lens.
    return lens && !lens->isEmpty() ? patchOf(key.c_str(), std::optional(lens->toStdString())) : std::nullopt;
  }
  if (id == QLatin1String("resolution")) return patchOf(key.c_str(), wireNameOf(value, kResolutions));
  if (id == QLatin1String("codec")) return patchOf(key.c_str(), wireNameOf(value, kCodecs));
  if (id == QLatin1String("profile")) return patchOf(key.c_str(), wireNameOf(value, kProfiles));
  if (id == QLatin1String("focusMode")) return patchOf(key.c_str(), wireNameOf(value, kFocusModes));
  if (id == QLatin1String("exposureMode")) return patchOf(key.c_str(), wireNameOf(value, kExposureModes));
  if (id == QLatin1String("whiteBalanceMode")) return patchOf(key.c_str(), wireNameOf(value, kWhiteBalanceModes));
  if (id == QLatin1String("landscape") || id == QLatin1String("torch") || id == QLatin1String("dimScreen")) {
    return patchOf(key.c_str(), flagOf(value));
  }
  if (id == QLatin1String("fps")) {
    // Only the offered rates: anything else is no frame rate the panel shows.
    const std::optional<double> fps = numberOf(value);
    // The comparison is by number, so a 30.0 from QML matches. The patch takes the table's
    // integer, so the JSON holds 30 and not 30.0.
    for (int rate : kFrameRates) {
      if (fps && *fps == rate) return patchOf(key.c_str(), std::optional(rate));
    }
    return std::nullopt;
  }
  if (id == QLatin1String("shutter")) {
    const std::optional<double> scale = numberOf(value);
    // The one place where the key differs from the row's id. The slider's value is turned into
    // seconds first, so -2 is sent as 0.25.
    return scale ? patchOf("shutterSeconds", std::optional(shutterSecondsAt(*scale))) : std::nullopt;
  }
  // These rows already hold the number the phone expects, so it goes out unscaled under the id
  // itself. A new plain number slider needs its id in this list, or its changes give no patch.
  for (const char* number : {"zoom", "focusDistance", "exposureBias", "iso", "kelvin"}) {
    if (id == QLatin1String(number)) return patchOf(number, numberOf(value));
  }
  return std::nullopt;
}

}  // namespace tavio::app
