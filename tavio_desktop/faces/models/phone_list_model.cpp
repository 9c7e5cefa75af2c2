/*
 * Mirrors the controller's phone slots into a Qt list model. Both subscribed signals lead to
 * sync(), which builds fresh rows with rowOf() and edits rows_ step by step until it matches them.
 * Views read rows_ through data(), so each edit is announced with the matching model signal.
 */
#include "models/phone_list_model.h"

#include "phone_slot.h"
#include "receiver_controller.h"

namespace tavio::app {

PhoneListModel::PhoneListModel(ReceiverController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
  // A row shows its phone's transport, one of the link's statistics.
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &PhoneListModel::sync);
  connect(&controller_.phones(), &ReceiverPhones::linkStatsChanged, this, &PhoneListModel::sync);
  // The signals only report later changes, so phones that are already connected are picked up
  // here.
  sync();
}

int PhoneListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, so a valid parent has none to count.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PhoneListModel::data(const QModelIndex& index, int role) const {
  // Rejects an invalid, foreign or out-of-range index before it is used to subscript rows_.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case NameRole:
      return row.name;
    case SlotRole:
      return row.slot;
    case ActiveRole:
      return row.active;
    case TransportRole:
      return row.transport;
    default:
      return {};
  }
}

QHash<int, QByteArray> PhoneListModel::roleNames() const {
  return {{NameRole, "name"}, {SlotRole, "slotNumber"}, {ActiveRole, "active"}, {TransportRole, "transport"}};
}

PhoneListModel::Row PhoneListModel::rowOf(const std::shared_ptr<PhoneSlot>& phone) const {
  Row row;
  row.phone = phone.get();
  row.name = phone->name();
  row.slot = phone->slot();
  // Compares slot identity, so while no phone is active every row gets false.
  row.active = phone == controller_.phones().active();
  row.transport = QString::fromLatin1(lumacast::name(phone->stats().transport).data());
  return row;
}

// Rows are matched by slot pointer, which is compared but never dereferenced, so an old row may
// name a slot that no longer exists. Removals must run before the insertion pass, which relies on
// finding no stale rows.
void PhoneListModel::sync() {
  std::vector<Row> next;
  for (const auto& phone : controller_.phones().slots()) next.push_back(rowOf(phone));
  const auto contains = [](const std::vector<Row>& rows, const PhoneSlot* phone) {
    return std::any_of(rows.begin(), rows.end(), [phone](const Row& r) { return r.phone == phone; });
  };
  const size_t before = rows_.size();

  // Rows that went away, last first so the indices stay valid.
  for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
    if (contains(next, rows_[static_cast<size_t>(i)].phone)) continue;
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
  }
  // The slots keep their order, so what remains is a subsequence of `next`: insert the new
  // phones at their places and report the rows whose contents changed.
  for (size_t i = 0; i < next.size(); ++i) {
    const int at = static_cast<int>(i);
    // With rows A, C and next A, B, C, index 1 holds C where B belongs, so B is inserted; at index
    // 2 C then matches.
    if (i >= rows_.size() || rows_[i].phone != next[i].phone) {
      beginInsertRows({}, at, at);
      rows_.insert(rows_.begin() + at, next[i]);
      endInsertRows();
      continue;
    }
    Row& row = rows_[i];
    QList<int> roles;
    // data() answers both roles from the name, so both are reported.
    if (row.name != next[i].name) roles << NameRole << Qt::DisplayRole;
    if (row.slot != next[i].slot) roles << SlotRole;
    if (row.active != next[i].active) roles << ActiveRole;
    if (row.transport != next[i].transport) roles << TransportRole;
    if (roles.isEmpty()) continue;
    row = next[i];
    Q_EMIT dataChanged(index(at), index(at), roles);
  }
  // One phone leaving as another arrives changes rows but not the count, so nothing is emitted
  // then.
  if (rows_.size() != before) Q_EMIT countChanged();
}

}  // namespace tavio::app
