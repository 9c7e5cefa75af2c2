/*
 * Turns pill items into list rows for QML and keeps the phone's name and a text summary beside
 * them.
 */
#include "models/status_pill_model.h"

namespace tavio::app {

namespace {

QString toneName(TextTone tone) {
  switch (tone) {
    case TextTone::secondary: return QStringLiteral("secondary");
    case TextTone::good: return QStringLiteral("good");
    case TextTone::warning: return QStringLiteral("warning");
    case TextTone::danger: return QStringLiteral("danger");
    // Leaves the switch for the shared return, which also serves a value outside the enum.
    case TextTone::normal: break;
  }
  return QStringLiteral("normal");
}

}  // namespace

StatusPillModel::StatusPillModel(QObject* parent)
    : ValueListModel({"icon", "text", "tone", "tooltip", "strong", "elides"}, parent) {}

void StatusPillModel::show(const QString& name, const std::vector<PillItem>& items) {
  std::vector<QVariantList> rows;
  for (const PillItem& item : items) {
    // Follows the order of the role names in the constructor.
    rows.push_back({item.icon, item.text, toneName(item.tone), item.tooltip, item.strong, item.elides});
  }
  // Runs before the comparison below, so rows are refreshed even when name and text stay the same.
  update(std::move(rows));
  const QString text = pillText(items);
  if (name == name_ && text == text_) return;
  name_ = name;
  text_ = text;
  Q_EMIT changed();
}

}  // namespace tavio::app
