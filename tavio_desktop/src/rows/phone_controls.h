// PhoneControls: the camera panel's block that steers the active phone's camera (lens, resolution,
// frame rate, codec, stream profile, orientation, torch, dim screen, zoom, focus, exposure, white
// balance) as panel rows, offered as far as the phone's capabilities allow; and the one-key
// settings patch each row sends. Plain functions on values; any thread.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/caps.h"
#include "lumacast_ui/tavio_strings.h"
#include "rows/panel_rows.h"
#include "rows/setting_texts.h"

namespace tavio::app {

// "Phone camera", the zoom slider (without a header) when the phone has a zoom range, "Focus",
// "Exposure", and "White balance" when the phone can lock it or has a kelvin range. Row ids are
// the patch keys phoneControlPatch takes, except "shutter" (the log scale below) and "tapToFocus"
// (a text row).
std::vector<PanelSection> phoneControlsSections(const lumacast::TavioStrings& strings, const lumacast::DeviceCaps& caps,
                                                const lumacast::CameraSettings& settings);

// The phone's label for the lens, else "Front" or "Back" by facing, then " · " and the kind's
// name unless it is the main lens ("Back · ultraWide").
QString lensLabel(const lumacast::TavioStrings& strings, const lumacast::LensInfo& lens);

// The resolutions, in declaration order, with no more pixels than the phone's maximum.
std::vector<lumacast::VideoResolution> resolutionChoices(lumacast::VideoResolution maximum);
// The set resolution, lowered to the phone's maximum when that has fewer pixels.
lumacast::VideoResolution shownResolution(lumacast::VideoResolution set, lumacast::VideoResolution maximum);
// Of 15, 24, 30 and 60 those not above the phone's maximum.
std::vector<int> frameRateChoices(int maximumFps);
// The phone's codecs in its order, each once (an unknown name reads as H.264 and may repeat).
std::vector<lumacast::VideoCodec> codecChoices(const lumacast::DeviceCaps& caps);

struct SliderRange {
  double from = 0;
  double to = 1;

  bool operator==(const SliderRange&) const = default;
};

// The zoom slider's range: the phone's, with its top kept within [min + 0.1, 10] so that the
// slider always has a width (a minimum above 9.9 wins over the ceiling of 10).
SliderRange zoomSliderRange(const lumacast::NumRange& zoom);

// Value texts: "0.50"; "+0.0", "-1.3"; "400"; "1/250"; "5500 K" (zoom: zoomText of setting_texts.h).
QString focusDistanceText(double distance);
QString exposureBiasText(double bias);
QString isoText(double iso);
QString shutterText(double scaleValue);
QString kelvinText(double kelvin);

// The shutter slider works on log2 of the exposure time in seconds, from 1/8000 s to 1/4 s.
SliderRange shutterScaleRange();
// log2 of the time; a missing or non-positive time counts as 1/60 s.
double shutterScaleValue(std::optional<double> seconds);
// 2 to the power of the scale value, kept within 1/8000 s and 1/4 s (exact at both ends).
double shutterSecondsAt(double scaleValue);

// The patch a row of phoneControlsSections sends for a value the user chose: one key, the value
// in the settings' JSON form (enumerations by wire name). Nothing for an unknown id or a value
// that does not fit the row (a name that is no such value, a frame rate not offered, a
// non-number for a slider).
std::optional<nlohmann::ordered_json> phoneControlPatch(const QString& id, const QVariant& value);

}  // namespace tavio::app
