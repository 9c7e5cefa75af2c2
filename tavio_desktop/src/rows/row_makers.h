// Short ways to make the usual panel rows; the caller sets the rarer fields (icon, subtitle,
// enabled, options) afterwards. Plain values; any thread.
#pragma once

#include "rows/panel_rows.h"

namespace tavio::app {

inline PanelRow makeRow(RowKind kind, QString id, QString title, QVariant value = {}) {
  PanelRow row;
  row.kind = kind;
  row.id = std::move(id);
  row.title = std::move(title);
  row.value = std::move(value);
  return row;
}

inline PanelRow makeSlider(QString id, QString title, double value, double from, double to, QString valueText) {
  PanelRow row = makeRow(RowKind::Slider, std::move(id), std::move(title), value);
  row.from = from;
  row.to = to;
  row.valueText = std::move(valueText);
  return row;
}

inline PanelRow makeAction(QString id, QString title, QString icon, QString subtitle = {}) {
  PanelRow row = makeRow(RowKind::Action, std::move(id), std::move(title));
  row.icon = std::move(icon);
  row.subtitle = std::move(subtitle);
  return row;
}

}  // namespace tavio::app
