// The effects panel's rows: the background effect with its error row, the chroma key, beautify
// and auto-framing, the overlay image and time-lapse; and what a row's new value does to the
// output settings. Plain values and free functions; any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

#include "lumacast_ui/tavio_strings.h"
#include "rows/panel_rows.h"
#include "tavio_native/output_settings.h"

namespace tavio::app {

struct EffectsPanelInput {
  OutputSettings output{};  // the controller's requested settings
  std::optional<QString> segmenterError{};
  int timelapse = 1;
  bool recording = false;
  std::optional<QString> backgroundImage{};  // the stored paths
  std::optional<QString> overlayImage{};
};

std::vector<PanelSection> effectsPanelSections(const lumacast::TavioStrings& strings, const EffectsPanelInput& input);

// The settings after the row `id` took `value`, for the rows that change the output settings;
// nullopt for any other id or an unusable value. Turning the chroma key on while there is no
// background effect also picks the colour background, in the same change.
std::optional<OutputSettings> effectsOutputChange(const OutputSettings& settings, const QString& id,
                                                  const QVariant& value);

// The row ids whose value is a file path (set with the chosen file) and the overlay's remove row.
extern const QString kBackgroundImageRow;
extern const QString kOverlayImageRow;
extern const QString kOverlayRemoveRow;
extern const QString kTimelapseRow;

// Whether a time-lapse factor is one the panel offers.
bool isTimelapseFactor(int factor);

// Shown when segmentation failed and the settings need it: auto-framing, or a background effect
// without the chroma key.
bool segmenterErrorShown(const std::optional<QString>& error, const OutputSettings& settings);

// "#rrggbb" (lower case) and back; nullopt for anything else.
QString colorText(const Rgb& color);
std::optional<Rgb> colorFromText(const QString& text);

// The file dialog's filters for choosing an image: one group, "images".
QStringList imageNameFilters(const lumacast::TavioStrings& strings);

}  // namespace tavio::app
