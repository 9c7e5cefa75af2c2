/*
 * Shows the requested picture settings and the stored presets as rows, and sorts each edit into
 * one of three paths: deleting a preset, changing an adjustment, or changing another output
 * setting. Presets are applied through activate and saved through savePreset, once the view has
 * answered presetNameRequested.
 */
#include "models/image_panel_model.h"

#include "lumacast_ui/ui_strings.h"
#include "rows/image_panel.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

namespace tavio::app {

ImagePanelModel::ImagePanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : PanelModel(controller, strings, parent) {
  connect(&controller_.output(), &ReceiverOutput::changed, this, &ImagePanelModel::refresh);
  refresh();
}

std::vector<PanelSection> ImagePanelModel::build(const lumacast::TavioStrings& texts) const {
  ImagePanelInput input{controller_.output().requested(), {}};
  for (const auto& preset : controller_.store().presets()) input.presetNames.push_back(QString::fromStdString(preset.first));
  return imagePanelSections(texts, input);
}

void ImagePanelModel::set(const QString& id, const QVariant& value) {
  if (const auto preset = presetNameOfRow(id)) {
    if (!value.toBool()) controller_.output().deletePreset(preset->toStdString());
    // Returns for a true value as well, so a preset's id never reaches the adjustment and output
    // checks below.
    return;
  }
  const OutputSettings& current = controller_.output().requested();
  // The result serves only as a test that the row is an adjustment; the new value is worked out
  // again inside the function passed on.
  if (adjustChange(current.adjust, id, value)) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::updateAdjust,
                      std::function<ImageAdjust(const ImageAdjust&)>([id, value](const ImageAdjust& adjust) {
                        // Applied to the adjustments updateAdjust passes in, not to those read
                        // above, so a change made in between is kept. id and value are captured by
                        // copy because the references may be gone when this runs.
                        return adjustChange(adjust, id, value).value_or(adjust);
                      }));
  } else if (auto changed = imageOutputChange(current, id, value)) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::update, std::move(*changed));
  }
}

void ImagePanelModel::activate(const QString& id) {
  if (id == QLatin1String("reset")) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::update, resetImage(controller_.output().requested()));
  } else if (id == QLatin1String("savePreset")) {
    // Both fixed ids are tested before the id is read as a preset's.
    Q_EMIT presetNameRequested();
  } else if (const auto preset = presetNameOfRow(id)) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::applyPreset, preset->toStdString());
  }
}

void ImagePanelModel::savePreset(const QString& name) {
  if (const auto trimmed = presetNameToSave(name)) controller_.output().savePreset(trimmed->toStdString());
}

}  // namespace tavio::app
