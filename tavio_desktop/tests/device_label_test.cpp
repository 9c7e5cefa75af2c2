// Audio device labels in their drop-down: cut with an ellipsis past 34 characters.
#include <gtest/gtest.h>

#include "rows/device_label.h"

namespace {

TEST(DeviceLabelTest, LabelsLongerThanThirtyFourCharactersAreCut) {
  const QString label34 = QString(34, QLatin1Char('a'));
  // One character over the limit costs two: the first 33 stay and the ellipsis takes the 34th
  // place, so "Output" ends as "Outp…".
  const QString label35 = QStringLiteral("Built-in Audio Analog Stereo Output");  // 35 characters
  ASSERT_EQ(label35.size(), 35);
  const std::pair<QString, QString> cases[] = {
      {"", ""},
      {"Speakers", "Speakers"},
      {label34, label34},
      {label35, "Built-in Audio Analog Stereo Outp\u2026"},
      {label34 + label34, QString(33, QLatin1Char('a')) + QChar(0x2026)},
  };
  for (const auto& [label, expected] : cases) {
    EXPECT_EQ(tavio::app::shortDeviceLabel(label), expected) << label.toStdString();
    // The ellipsis counts towards the limit: 68 characters become 33 plus the ellipsis, which is
    // 34 and not 35.
    EXPECT_LE(tavio::app::shortDeviceLabel(label).size(), 34);
  }
}

}  // namespace
