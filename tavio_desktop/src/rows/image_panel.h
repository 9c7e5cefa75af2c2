// The image panel's rows: the output format, the crop as zoom and pan, the colour adjustments with
// the low-light boost and their reset, the looks and the named presets; and what a row's new value
// does to the output settings. Plain values and free functions; any thread.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

#include "lumacast_ui/tavio_strings.h"
#include "rows/panel_rows.h"
#include "tavio_native/output_settings.h"

namespace tavio::app {

struct ImagePanelInput {
  OutputSettings output{};           // the controller's requested settings
  std::vector<QString> presetNames{};  // in the store's order
};

std::vector<PanelSection> imagePanelSections(const lumacast::TavioStrings& strings, const ImagePanelInput& input);

// "1280x720": the key of an output size option.
QString outputSizeKey(int width, int height);
// Width and height from such a key; nullopt unless both are positive whole numbers.
std::optional<std::pair<int, int>> outputSizeFromKey(const QString& key);

// The adjustment after the row `id` took `value`; nullopt when the row is not an adjustment
// (the sliders, the look and its strength).
std::optional<ImageAdjust> adjustChange(const ImageAdjust& adjust, const QString& id, const QVariant& value);
// The settings after the row `id` took `value`, for the rows that are not adjustments (format,
// crop, low light); nullopt for any other id or an unusable value.
std::optional<OutputSettings> imageOutputChange(const OutputSettings& settings, const QString& id,
                                                const QVariant& value);

// Enabled while an adjustment or the look differs from its default or low light is on.
bool resetEnabled(const OutputSettings& settings);
// Neutral adjustments and low light off; the look and its strength stay.
OutputSettings resetImage(const OutputSettings& settings);

// The id of a preset's row, and the preset name back from a row id (nullopt for other rows).
QString presetRowId(const QString& name);
std::optional<QString> presetNameOfRow(const QString& id);
// The name a preset is saved under: trimmed; nullopt when nothing is left.
std::optional<QString> presetNameToSave(const QString& typed);

}  // namespace tavio::app
