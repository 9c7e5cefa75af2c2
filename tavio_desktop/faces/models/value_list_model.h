// Rows of plain values as a list model for QML: each row holds one value per role, in the order of
// the role names the model was made with. An update with as many rows as before changes the rows
// that differ where they stand (their delegates stay); any other count resets the list.
// Main thread.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

namespace tavio::app {

class ValueListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")

 public:
  explicit ValueListModel(QList<QByteArray> roles, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Each row's values in the roles' order.
  void update(std::vector<QVariantList> rows);

 private:
  QList<QByteArray> roles_;
  std::vector<QVariantList> rows_;
};

}  // namespace tavio::app
