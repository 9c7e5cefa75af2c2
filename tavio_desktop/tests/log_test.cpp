// The app's diagnostics as Qt prints them: the category once, then the text.
#include "log.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A message handler is a plain function pointer and can't carry state, so collect and the test
// share the lines through this static.
QStringList& printed() {
  static QStringList lines;
  return lines;
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  printed() << qFormatLogMessage(type, context, message);
}

TEST(LogTest, EachLineCarriesTheCategoryOnce) {
  const QString category = QString::fromLatin1(tavio::app::lcApp().categoryName());
  const QStringList texts{"signalling server listening on port 47800", "mDNS advertise failed: no daemon"};
  printed().clear();
  const QtMessageHandler previous = qInstallMessageHandler(&collect);
  for (const QString& text : texts) tavio::app::logLine(text);
  // Put back before the first ASSERT, which returns on failure and would otherwise leave collect
  // installed for later tests.
  qInstallMessageHandler(previous);
  // Guards the indexing below against a line lost or added.
  ASSERT_EQ(printed().size(), texts.size());
  EXPECT_EQ(category, "tavio.controller");
  for (qsizetype i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(printed()[i], category + ": " + texts[i]);
    EXPECT_EQ(printed()[i].count("tavio"), 1) << printed()[i].toStdString();
  }
}

}  // namespace
