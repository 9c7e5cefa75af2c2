/*
 * Rebuilds a panel's sections when the language changes or a subclass asks, and publishes them
 * only if they differ.
 */
#include "models/panel_model.h"

#include "lumacast_ui/ui_strings.h"

namespace tavio::app {

PanelModel::PanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : QObject(parent), controller_(controller), strings_(strings) {
  // Only subscribes: build() has no implementation while this constructor runs, so the first
  // refresh() must come from the subclass.
  connect(&strings_, &lumacast::UiStrings::changed, this, &PanelModel::refresh);
}

lumacast::TavioStrings PanelModel::texts() const { return lumacast::TavioStrings(strings_.language()); }

void PanelModel::refresh() {
  ++rebuilds_;
  std::vector<PanelSection> sections = withoutRepeatedHeaders(build(texts()));
  if (sections == sections_) return;
  sections_ = std::move(sections);
  list_.update(sections_);
  Q_EMIT changed();
}

}  // namespace tavio::app
