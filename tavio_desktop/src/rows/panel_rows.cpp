/*
 * Gives the panel's QML its view of a row: a table of named readers, each turning one part of a
 * PanelRow into a QVariant. Two of them do more than copy, one turning the options into a list of
 * maps and one composing the name for a screen reader. The remaining functions work on whole
 * sections, finding a row by its id and dropping headers that repeat their first row.
 */
#include "rows/panel_rows.h"

#include <QVariantList>
#include <QVariantMap>

namespace tavio::app {

namespace {

// In RowKind's order.
constexpr std::array<const char*, 12> kKindNames{"text",   "action",    "switch",     "slider",
                                                 "dropdown", "choice",   "value",      "swatches",
                                                 "chips",    "removable", "filePicker", "actionButton"};

// Turned into a list of maps because QML can read value and label by name there. The order is
// kept, and a row without options gives an empty list.
QVariant optionList(const PanelRow& row) {
  QVariantList options;
  for (const PanelOption& option : row.options) {
    options.append(QVariantMap{{QStringLiteral("value"), option.value}, {QStringLiteral("label"), option.label}});
  }
  return options;
}

}  // namespace

QString accessibleName(const PanelRow& row) {
  QString value;
  switch (row.kind) {
    case RowKind::Slider:
      // As the slider shows it: its text, else the number with two decimals.
      value = row.valueText.isEmpty() ? QString::number(row.value.toDouble(), 'f', 2) : row.valueText;
      break;
    case RowKind::Dropdown:
    case RowKind::Choice:
    case RowKind::Chips:
    case RowKind::Swatches:
      for (const PanelOption& option : row.options) {
        // When no option matches, the value stays empty and the title alone is the name. If
        // several options share the value, the last one's label is used.
        if (option.value == row.value) value = option.label;
      }
      break;
    default:
      break;
  }
  const QString title = row.accessibleTitle.isEmpty() ? row.title : row.accessibleTitle;
  if (value.isEmpty()) return title;
  if (title.isEmpty()) return value;
  return title + QStringLiteral(", ") + value;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// RowField. "kind" uses the enum value as an index, so a new RowKind needs its name at the same
// place in kKindNames.
const std::array<RowField, 16> kRowFields{{
    {"kind", [](const PanelRow& row) -> QVariant { return QString::fromLatin1(kKindNames[static_cast<size_t>(row.kind)]); }},
    {"rowId", [](const PanelRow& row) -> QVariant { return row.id; }},
    {"title", [](const PanelRow& row) -> QVariant { return row.title; }},
    {"subtitle", [](const PanelRow& row) -> QVariant { return row.subtitle; }},
    {"icon", [](const PanelRow& row) -> QVariant { return row.icon; }},
    {"value", [](const PanelRow& row) { return row.value; }},
    {"valueText", [](const PanelRow& row) -> QVariant { return row.valueText; }},
    {"options", optionList},
    {"from", [](const PanelRow& row) -> QVariant { return row.from; }},
    {"to", [](const PanelRow& row) -> QVariant { return row.to; }},
    {"divisions", [](const PanelRow& row) -> QVariant { return row.divisions; }},
    {"enabled", [](const PanelRow& row) -> QVariant { return row.enabled; }},
    {"buttonText", [](const PanelRow& row) -> QVariant { return row.buttonText; }},
    {"buttonIcon", [](const PanelRow& row) -> QVariant { return row.buttonIcon; }},
    {"buttonId", [](const PanelRow& row) -> QVariant { return row.buttonId; }},
    {"accessibleName", [](const PanelRow& row) -> QVariant { return accessibleName(row); }},
}};

std::vector<PanelSection> withoutRepeatedHeaders(std::vector<PanelSection> sections) {
  for (PanelSection& section : sections) {
    // The test for rows comes first because front() on an empty vector is undefined.
    if (!section.rows.empty() && section.title == section.rows.front().title) section.title.clear();
  }
  return sections;
}

// The first row with the id wins. The pointer leads into the caller's sections and is valid only
// while they live unchanged.
const PanelRow* findRow(const std::vector<PanelSection>& sections, const QString& id) {
  for (const PanelSection& section : sections) {
    for (const PanelRow& row : section.rows) {
      if (row.id == id) return &row;
    }
  }
  return nullptr;
}

}  // namespace tavio::app
