// The connected phones as a list model, in slot order: each row's name, slot number, transport
// and whether it is the active phone. On every change of the phones or of their link statistics
// it compares each row with what it last reported and signals only rows that were added, removed
// or changed. Main thread.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <vector>

namespace tavio::app {

class PhoneSlot;
class ReceiverController;

class PhoneListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

 public:
  enum Role { NameRole = Qt::UserRole + 1, SlotRole, ActiveRole, TransportRole };

  explicit PhoneListModel(ReceiverController& controller, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  struct Row {
    const PhoneSlot* phone = nullptr;  // identity only
    QString name;
    int slot = 0;
    bool active = false;
    QString transport;  // "wifi", "usb", "hotspot" or "unknown"

    bool operator==(const Row&) const = default;
  };

  Row rowOf(const std::shared_ptr<PhoneSlot>& phone) const;
  void sync();

  ReceiverController& controller_;
  std::vector<Row> rows_;
};

}  // namespace tavio::app
