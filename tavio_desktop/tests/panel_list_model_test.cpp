// The panel item models change rows where they stand, so that the view keeps its delegates (and a
// drag or click under way) while unrelated rows update; only a change of shape resets.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "models/panel_list_model.h"

using tavio::app::PanelRow;
using tavio::app::PanelRowListModel;
using tavio::app::PanelSection;
using tavio::app::PanelSectionListModel;
using tavio::app::RowKind;

namespace {

std::vector<PanelSection> panel(double brightness, const QString& fps) {
  return {{"Adjust",
           {{.kind = RowKind::Slider, .id = "brightness", .title = "Brightness", .value = brightness},
            {.kind = RowKind::Value, .title = "Input FPS", .valueText = fps}}},
          {"Output", {{.kind = RowKind::Switch, .id = "flip", .title = "Flip", .value = false}}}};
}

// The row's fields as its delegate gets them, by role name.
QVariantMap rowAt(QAbstractItemModel* rows, int i) {
  QVariantMap fields;
  const QHash<int, QByteArray> roles = rows->roleNames();
  for (auto role = roles.begin(); role != roles.end(); ++role) {
    fields.insert(QString::fromLatin1(role.value()), rows->data(rows->index(i, 0), role.key()));
  }
  return fields;
}

QObject* rowsOf(PanelSectionListModel& sections, int i) {
  return sections.data(sections.index(i), sections.roleNames().key("rowList")).value<QObject*>();
}

TEST(PanelListModelTest, ValuesChangeInPlaceAndOnlyAChangeOfShapeResets) {
  PanelSectionListModel sections;
  QAbstractItemModelTester tester(&sections, QAbstractItemModelTester::FailureReportingMode::Fatal);
  sections.update(panel(0, "30.0"));
  ASSERT_EQ(sections.rowCount(), 2);
  auto* adjust = qobject_cast<PanelRowListModel*>(rowsOf(sections, 0));
  ASSERT_NE(adjust, nullptr);
  QAbstractItemModelTester rowTester(adjust, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(rowAt(adjust, 0).value("kind"), "slider");

  // The statistics row changes: that row alone, in place; the slider's row is left alone.
  QSignalSpy changed(adjust, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(adjust, &QAbstractItemModel::modelReset);
  QSignalSpy sectionsReset(&sections, &QAbstractItemModel::modelReset);
  sections.update(panel(0, "29.8"));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
  EXPECT_EQ(rowAt(adjust, 1).value("valueText"), "29.8");
  sections.update(panel(0.25, "29.8"));
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(rowAt(adjust, 0).value("value"), 0.25);
  sections.update(panel(0.25, "29.8"));  // nothing new
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(reset.count(), 0);

  // Another language: titles change in place, the same row lists stay.
  auto translated = panel(0.25, "29.8");
  translated[0].title = "Ayarla";
  QSignalSpy titles(&sections, &QAbstractItemModel::dataChanged);
  sections.update(translated);
  EXPECT_EQ(titles.count(), 1);
  EXPECT_EQ(sections.data(sections.index(0), sections.roleNames().key("title")), "Ayarla");
  EXPECT_EQ(rowsOf(sections, 0), adjust);

  // A row that comes or goes resets its own section only.
  translated[0].rows.push_back({.kind = RowKind::Action, .id = "reset", .title = "Reset"});
  sections.update(translated);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(adjust->rowCount(), 3);
  EXPECT_EQ(sectionsReset.count(), 0);

  // A section that comes or goes resets the sections.
  translated.pop_back();
  sections.update(translated);
  EXPECT_EQ(sectionsReset.count(), 1);
  EXPECT_EQ(sections.rowCount(), 1);
  EXPECT_EQ(qobject_cast<PanelRowListModel*>(rowsOf(sections, 0))->rowCount(), 3);
}

}  // namespace
