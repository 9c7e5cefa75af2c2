/*
 * Maps role numbers to positions in each stored row: roleNames() hands the numbers out from
 * Qt::UserRole + 1 and data() turns them back, so the two offsets must stay alike.
 */
#include "models/value_list_model.h"

namespace tavio::app {

ValueListModel::ValueListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

int ValueListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ValueListModel::data(const QModelIndex& index, int role) const {
  // Qt::UserRole + 3 is column 2; built-in roles such as Qt::DisplayRole come out negative and get
  // an empty value.
  const int column = role - Qt::UserRole - 1;
  if (column < 0 || column >= roles_.size() || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  return rows_[static_cast<size_t>(index.row())].value(column);
}

QHash<int, QByteArray> ValueListModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_[i]);
  return names;
}

void ValueListModel::update(std::vector<QVariantList> rows) {
  if (rows.size() != rows_.size()) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows_[i] == rows[i]) continue;
    rows_[i] = std::move(rows[i]);
    // The row is stored before the signal, since views read data() back while handling it.
    const QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at);
  }
}

}  // namespace tavio::app
