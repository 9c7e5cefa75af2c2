// The phone list under Qt's model tester, which checks the model's structure and every change
// signal against its contents, while real phones connect, the active phone switches and phones
// leave, in the middle of the list as well as at its ends.
#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "models/phone_list_model.h"

using tavio::app::PhoneListModel;
using testsupport::await;
using testsupport::waitUntil;

namespace {

using PhoneListModelTest = testsupport::ControllerFixture;

QStringList phoneNames(const PhoneListModel& phones) {
  QStringList names;
  for (int row = 0; row < phones.rowCount(); ++row) {
    names << phones.data(phones.index(row), PhoneListModel::NameRole).toString();
  }
  return names;
}

bool activeAt(const PhoneListModel& phones, int row) {
  return phones.data(phones.index(row), PhoneListModel::ActiveRole).toBool();
}

TEST_F(PhoneListModelTest, StaysConsistentWhilePhonesConnectSwitchAndLeave) {
  PhoneListModel phones(*controller);
  QAbstractItemModelTester tester(&phones, QAbstractItemModelTester::FailureReportingMode::Fatal);

  auto a = join("a", "Pixel");
  auto b = join("b", "iPhone");
  auto c = join("c", "Galaxy");
  ASSERT_TRUE(waitUntil([&] { return phones.rowCount() == 3 && activeAt(phones, 0); }));
  EXPECT_EQ(phoneNames(phones), (QStringList{"Pixel", "iPhone", "Galaxy"}));

  await(controller->phones().setActive(controller->phones().slots()[2]));
  ASSERT_TRUE(waitUntil([&] { return activeAt(phones, 2); }));
  EXPECT_FALSE(activeAt(phones, 0));

  // The middle phone leaves, and a new one takes its slot and row.
  b->socket().close();
  ASSERT_TRUE(waitUntil([&] { return phones.rowCount() == 2; }));
  EXPECT_EQ(phoneNames(phones), (QStringList{"Pixel", "Galaxy"}));
  auto d = join("d", "Moto");
  ASSERT_TRUE(waitUntil([&] { return phones.rowCount() == 3; }));
  EXPECT_EQ(phoneNames(phones), (QStringList{"Pixel", "Moto", "Galaxy"}));

  // The active phone at the end leaves: the first one takes over.
  c->socket().close();
  ASSERT_TRUE(waitUntil([&] { return phones.rowCount() == 2 && activeAt(phones, 0); }));
  EXPECT_EQ(phoneNames(phones), (QStringList{"Pixel", "Moto"}));

  a->socket().close();
  d->socket().close();
  EXPECT_TRUE(waitUntil([&] { return phones.rowCount() == 0; }));
}

}  // namespace
