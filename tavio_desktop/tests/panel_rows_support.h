// Looking into a panel's rows in tests: a row by id, a row's fields as QML reads them, and the ids,
// titles, option labels and option values of rows and sections as lists that compare in one
// expectation.
#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <vector>

#include "rows/panel_rows.h"

namespace testsupport {

using tavio::app::PanelRow;
using tavio::app::PanelSection;

inline bool hasRow(const std::vector<PanelSection>& sections, const QString& id) {
  return tavio::app::findRow(sections, id) != nullptr;
}

// The row with this id; a missing row fails the test and reads as an empty row.
inline const PanelRow& rowOf(const std::vector<PanelSection>& sections, const QString& id) {
  const PanelRow* row = tavio::app::findRow(sections, id);
  EXPECT_NE(row, nullptr) << id.toStdString();
  static const PanelRow missing;
  return row ? *row : missing;
}

// Each of the row's fields (the panel list's roles) by name.
inline QVariantMap fieldsOf(const PanelRow& row) {
  QVariantMap fields;
  for (const tavio::app::RowField& field : tavio::app::kRowFields) fields.insert(field.name, field.read(row));
  return fields;
}

inline QStringList rowIds(const PanelSection& section) {
  QStringList ids;
  for (const PanelRow& row : section.rows) ids << row.id;
  return ids;
}

inline QStringList rowIds(const std::vector<PanelSection>& sections) {
  QStringList ids;
  for (const PanelSection& section : sections) ids << rowIds(section);
  return ids;
}

inline QStringList rowTitles(const PanelSection& section) {
  QStringList titles;
  for (const PanelRow& row : section.rows) titles << row.title;
  return titles;
}

inline QStringList sectionTitles(const std::vector<PanelSection>& sections) {
  QStringList titles;
  for (const PanelSection& section : sections) titles << section.title;
  return titles;
}

inline QStringList labelsOf(const PanelRow& row) {
  QStringList labels;
  for (const auto& option : row.options) labels << option.label;
  return labels;
}

inline QVariantList valuesOf(const PanelRow& row) {
  QVariantList values;
  for (const auto& option : row.options) values << option.value;
  return values;
}

}  // namespace testsupport
