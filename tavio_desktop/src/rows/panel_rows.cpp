#include "rows/panel_rows.h"

#include <array>

namespace tavio::app {

namespace {

// In RowKind's order.
constexpr std::array<const char*, 12> kKindNames{"text",   "action",    "switch",     "slider",
                                                 "dropdown", "choice",   "value",      "swatches",
                                                 "chips",    "removable", "filePicker", "actionButton"};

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

QVariantMap rowToVariant(const PanelRow& row) {
  QVariantList options;
  for (const PanelOption& option : row.options) {
    options.append(QVariantMap{{QStringLiteral("value"), option.value}, {QStringLiteral("label"), option.label}});
  }
  return {{QStringLiteral("kind"), QString::fromLatin1(kKindNames[static_cast<size_t>(row.kind)])},
          {QStringLiteral("id"), row.id},
          {QStringLiteral("title"), row.title},
          {QStringLiteral("subtitle"), row.subtitle},
          {QStringLiteral("icon"), row.icon},
          {QStringLiteral("value"), row.value},
          {QStringLiteral("valueText"), row.valueText},
          {QStringLiteral("options"), options},
          {QStringLiteral("from"), row.from},
          {QStringLiteral("to"), row.to},
          {QStringLiteral("divisions"), row.divisions},
          {QStringLiteral("enabled"), row.enabled},
          {QStringLiteral("buttonText"), row.buttonText},
          {QStringLiteral("buttonIcon"), row.buttonIcon},
          {QStringLiteral("buttonId"), row.buttonId},
          {QStringLiteral("accessibleName"), accessibleName(row)}};
}

std::vector<PanelSection> withoutRepeatedHeaders(std::vector<PanelSection> sections) {
  for (PanelSection& section : sections) {
    if (!section.rows.empty() && section.title == section.rows.front().title) section.title.clear();
  }
  return sections;
}

const PanelRow* findRow(const std::vector<PanelSection>& sections, const QString& id) {
  for (const PanelSection& section : sections) {
    for (const PanelRow& row : section.rows) {
      if (row.id == id) return &row;
    }
  }
  return nullptr;
}

}  // namespace tavio::app
