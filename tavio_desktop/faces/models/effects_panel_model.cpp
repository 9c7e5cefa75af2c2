/*
 * Shows the output's effect state as rows and sorts each edit to the output call that fits it.
 * build combines the requested settings and the live state from the output with the image paths
 * from the store. set handles the image rows and the time-lapse row itself and leaves the other
 * ids to effectsOutputChange.
 */
#include "models/effects_panel_model.h"

#include <QUrl>

#include "lumacast_ui/ui_strings.h"
#include "rows/effects_panel.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

namespace tavio::app {

namespace {

// Keeps "nothing stored" apart from an empty string: only the former becomes nullopt.
std::optional<QString> toQt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

}  // namespace

EffectsPanelModel::EffectsPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : PanelModel(controller, strings, parent) {
  connect(&controller_.output(), &ReceiverOutput::changed, this, &EffectsPanelModel::refresh);
  refresh();
}

std::vector<PanelSection> EffectsPanelModel::build(const lumacast::TavioStrings& texts) const {
  const Store& store = controller_.store();
  // Filled by position, so the order must follow the struct's fields; the two image paths share a
  // type, and swapping them would still compile.
  const EffectsPanelInput input{controller_.output().requested(),  controller_.output().segmenterError(),
                                controller_.output().timelapse(),  controller_.output().recording(),
                                toQt(store.backgroundImagePath()), toQt(store.overlayImagePath())};
  return effectsPanelSections(texts, input);
}

void EffectsPanelModel::set(const QString& id, const QVariant& value) {
  if (id == kBackgroundImageRow || id == kOverlayImageRow) {
    // The file dialog hands over a URL; a plain path is taken as it is.
    const QUrl url = value.toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : value.toString();
    if (path.isEmpty()) return;
    if (id == kBackgroundImageRow) {
      toolkit::detached(&controller_.output(), &ReceiverOutput::setBackgroundImage, path, true);
    } else {
      toolkit::detached(&controller_.output(), &ReceiverOutput::setOverlayImage, std::optional<QString>(path), true);
    }
  } else if (id == kTimelapseRow) {
    const int factor = value.toInt();
    // The factor stays fixed while recording. A value that is not a number reads as 0 and has to
    // pass the same factor check.
    if (!controller_.output().recording() && isTimelapseFactor(factor)) controller_.output().setTimelapse(factor);
  } else if (auto changed = effectsOutputChange(controller_.output().requested(), id, value)) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::update, std::move(*changed));
  }
}

void EffectsPanelModel::activate(const QString& id) {
  if (id == kOverlayRemoveRow) {
    // An optional without a path stands for removal, in the same call that sets a chosen image.
    toolkit::detached(&controller_.output(), &ReceiverOutput::setOverlayImage, std::optional<QString>(), true);
  }
}

QStringList EffectsPanelModel::imageNameFilters() const {
  // Qualified because the bare name would find this member, which takes no arguments, and hide the
  // free function.
  return tavio::app::imageNameFilters(texts());
}

}  // namespace tavio::app
