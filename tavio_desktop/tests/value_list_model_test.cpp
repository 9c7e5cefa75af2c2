// The stage's small lists (control bar, status pill) change rows where they stand while their
// count stays, so that QML keeps the delegates (a button under the pointer, its tooltip); a new
// count resets the list.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "models/status_pill_model.h"
#include "models/value_list_model.h"

using tavio::app::ValueListModel;

namespace {

// Finds the role number by its name, since models number their roles themselves; a name the model
// lacks yields 0, which is Qt::DisplayRole, so a misspelt role is not reported as such.
QVariant valueAt(const QAbstractItemModel& model, int row, const char* role) {
  return model.data(model.index(row, 0), model.roleNames().key(role));
}

TEST(ValueListModelTest, RowsChangeInPlaceUntilTheirCountChanges) {
  ValueListModel list({"key", "selected"});
  // Rechecks the model's consistency whenever it signals a change, and Fatal aborts the test at
  // the first violation.
  QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

  list.update({{"mute", false}, {"pause", false}});
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(valueAt(list, 1, "key"), "pause");

  // Only row 1 differs and the count stays 2, so one dataChanged is expected, whose first argument
  // is the top-left index, here row 1.
  list.update({{"mute", false}, {"pause", true}});
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
  EXPECT_EQ(valueAt(list, 1, "selected"), true);
  list.update({{"mute", false}, {"pause", true}});  // nothing new
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(reset.count(), 1);

  list.update({});
  EXPECT_EQ(reset.count(), 2);
  EXPECT_EQ(list.rowCount(), 0);
  // Row 0 no longer exists, so the lookup must give an invalid QVariant.
  EXPECT_FALSE(valueAt(list, 0, "key").isValid());
}

TEST(StatusPillModelTest, NamesItsPhoneAndReadsAsOneText) {
  tavio::app::StatusPillModel pill;
  QSignalSpy changed(&pill, &tavio::app::StatusPillModel::changed);
  const std::vector<tavio::app::PillItem> items{
      {.icon = "wifi", .text = "Pixel", .strong = true, .elides = true},
      {.text = "83 ms", .tone = tavio::app::TextTone::good, .tooltip = "Latency"}};
  pill.show("Pixel", items);
  EXPECT_EQ(pill.name(), "Pixel");
  EXPECT_EQ(pill.text(), tavio::app::pillText(items));
  ASSERT_EQ(pill.rowCount(), 2);
  // The tone enum is exposed to QML as its name, not its number.
  EXPECT_EQ(valueAt(pill, 1, "tone"), "good");
  EXPECT_EQ(valueAt(pill, 0, "elides"), true);
  EXPECT_EQ(changed.count(), 1);
  pill.show("Pixel", items);
  EXPECT_EQ(changed.count(), 1);
  // Name and rows are cleared together yet signal once, taking the count from 1 to 2.
  pill.show({}, {});
  EXPECT_EQ(pill.rowCount(), 0);
  EXPECT_EQ(pill.name(), "");
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
