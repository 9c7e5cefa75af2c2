/*
 * Keeps what the view shows in step with newly built sections while signalling as little as
 * possible. The outer list holds a title and an inner row list per section, matched by position,
 * and passes new rows down to the inner list. Each list decides for itself between changes in
 * place and a reset, so a section that gains a row does not disturb its neighbours. titles_ and
 * rows_ must stay equally long.
 */
#include "models/panel_list_model.h"

namespace tavio::app {

namespace {

// A row list's roles: the row's fields from kFirstFieldRole on, in kRowFields' order.
constexpr int kFirstFieldRole = Qt::UserRole + 1;
// The section list's roles.
constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kRowsRole = Qt::UserRole + 2;

// Kind and id make up the shape, position by position: a slider going from 1 to 2 keeps it, while
// the same two rows in swapped order do not.
bool sameShape(const std::vector<PanelRow>& a, const std::vector<PanelRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].id != b[i].id) return false;
  }
  return true;
}

}  // namespace

PanelRowListModel::PanelRowListModel(QObject* parent) : QAbstractListModel(parent) {}

int PanelRowListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is itself a row, and rows of a flat list have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PanelRowListModel::data(const QModelIndex& index, int role) const {
  const int field = role - kFirstFieldRole;
  // Roles below the first field, such as Qt::DisplayRole, give a negative number and an empty
  // value; kFirstFieldRole + 1 gives field 1, the second in kRowFields.
  if (field < 0 || field >= static_cast<int>(kRowFields.size()) || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
    return {};
  }
  return kRowFields[static_cast<size_t>(field)].read(rows_[static_cast<size_t>(index.row())]);
}

QHash<int, QByteArray> PanelRowListModel::roleNames() const {
  QHash<int, QByteArray> names;
  // Uses the same offset as data, so name and value come from the same field.
  for (size_t i = 0; i < kRowFields.size(); ++i) names.insert(kFirstFieldRole + static_cast<int>(i), kRowFields[i].name);
  return names;
}

void PanelRowListModel::update(std::vector<PanelRow> rows) {
  if (!sameShape(rows_, rows)) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // Equal rows emit nothing, which leaves their delegates alone.
    if (rows_[i] == rows[i]) continue;
    rows_[i] = std::move(rows[i]);
    const QModelIndex at = index(static_cast<int>(i));
    // Without a list of roles the signal covers all of the row's fields.
    Q_EMIT dataChanged(at, at);
  }
}

PanelSectionListModel::PanelSectionListModel(QObject* parent) : QAbstractListModel(parent) {}

int PanelSectionListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant PanelSectionListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const auto at = static_cast<size_t>(index.row());
  if (role == kTitleRole) return titles_[at];
  if (role == kRowsRole) return QVariant::fromValue(static_cast<QObject*>(rows_[at]));
  return {};
}

QHash<int, QByteArray> PanelSectionListModel::roleNames() const { return {{kTitleRole, "title"}, {kRowsRole, "rowList"}}; }

void PanelSectionListModel::update(const std::vector<PanelSection>& sections) {
  if (sections.size() == titles_.size()) {
    for (size_t i = 0; i < sections.size(); ++i) {
      if (titles_[i] != sections[i].title) {
        titles_[i] = sections[i].title;
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at, {kTitleRole});
      }
      // Runs even when the title is unchanged; the inner list emits its own signals, so the outer
      // one reports nothing for rows.
      rows_[i]->update(sections[i].rows);
    }
    return;
  }
  beginResetModel();
  // The views drop their delegates during the reset; the old lists go once that is done.
  for (PanelRowListModel* rows : rows_) rows->deleteLater();
  titles_.clear();
  rows_.clear();
  for (const PanelSection& section : sections) {
    titles_.push_back(section.title);
    // The new lists are filled before endResetModel, so views that read the model afterwards find
    // complete sections.
    rows_.push_back(new PanelRowListModel(this));
    rows_.back()->update(section.rows);
  }
  endResetModel();
}

}  // namespace tavio::app
