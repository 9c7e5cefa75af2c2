// A settings panel's rows as Qt item models, so that the panel view keeps its delegates while the
// rows change: a row whose values change is updated where it stands (a slider being dragged, a
// drop-down or a click under way are not torn down by an unrelated update, such as the
// statistics every second), and only a change of a section's shape (rows added, removed or
// replaced by others) resets that section. Main thread.
#pragma once

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

#include "rows/panel_rows.h"

namespace tavio::app {

// One section's rows; a role for each of the row's fields (kRowFields, by their names).
class PanelRowListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a panel model's")

 public:
  explicit PanelRowListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Rows with the same kinds and ids in the same order change in place (dataChanged for each row
  // that differs); anything else resets the list.
  void update(std::vector<PanelRow> rows);

 private:
  std::vector<PanelRow> rows_;
};

// The sections; roles "title" (a string) and "rowList" (the section's PanelRowListModel).
class PanelSectionListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a panel model's")

 public:
  explicit PanelSectionListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // As many sections as before: titles and rows change in place; otherwise a reset.
  void update(const std::vector<PanelSection>& sections);

 private:
  std::vector<QString> titles_;
  std::vector<PanelRowListModel*> rows_;  // children of this model
};

}  // namespace tavio::app
