/*
 * Checks that an option is found by its value, giving its index, or -1 when none has it.
 */
#include "option_list.h"

#include <gtest/gtest.h>

namespace {

QVariantMap option(const QVariant& value, const QString& label) { return {{"value", value}, {"label", label}}; }

TEST(OptionList, FindsTheOptionWithTheValueOrNone) {
  const QVariantList rates{option(24, "24 fps"), option(30, "30 fps"), option(60, "60 fps")};
  const QVariantList sizes{option("720p", "1280 × 720"), option("1080p", "1920 × 1080")};
  struct Case {
    const QVariantList& options;
    QVariant value;
    int index;
  };
  // The double 30.0 must match the integer 30; an invalid value and an empty list both give -1.
  const Case cases[] = {
      {rates, 30, 1},        {rates, 30.0, 1},     {rates, 60, 2}, {rates, 25, -1}, {rates, QVariant(), -1},
      {sizes, "1080p", 1},   {sizes, "4k", -1},    {{}, 30, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(lumacast::OptionList::indexOf(c.options, c.value), c.index) << qPrintable(c.value.toString());
}

}  // namespace
