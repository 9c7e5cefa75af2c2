// Which notices become desktop notifications and what those say, in both languages.
#include <gtest/gtest.h>

#include "rows/desktop_notification.h"
#include "test_strings.h"

using tavio::app::desktopNotification;
using tavio::app::DesktopNotification;
using tavio::app::Notice;

namespace {

// Puts the arguments into the field order of Notice: key, args, a flag that is false for each
// notice here, and detail. Only a text with a placeholder needs args, such as the name in
// connectedTo, so they default to empty.
Notice notice(const char* key, std::optional<QString> detail, QVariantMap args = {}) {
  return {QString::fromLatin1(key), std::move(args), false, std::move(detail)};
}

TEST(DesktopNotificationTest, NoticesThatMatterGoToTheDesktop) {
  // An empty english means that the notice must give no desktop notification. turkishSummary has
  // to be empty in the same cases, because the loop compares the presence of both.
  struct Case {
    Notice notice;
    std::optional<DesktopNotification> english;
    std::optional<QString> turkishSummary;
  };
  // The path serves twice in the expected result: whole as the body, and without its last part as
  // the folder that the action opens.
  const QString movie = QStringLiteral("/home/me/Videos/Tavio/Tavio 2027-01-04 17.10.00.mp4");
  const QString picture = QStringLiteral("/home/me/Pictures/Tavio/Tavio 2027-01-04 17.10.00.png");
  const Case cases[] = {
      {notice("connectedTo", std::nullopt, {{QStringLiteral("name"), QStringLiteral("Pixel 8")}}),
       DesktopNotification{"Connected to Pixel 8", "", std::nullopt, ""}, QStringLiteral("Pixel 8 bağlı")},
      {notice("disconnected", QStringLiteral("Pixel 8")),
       DesktopNotification{"Disconnected", "Pixel 8", std::nullopt, ""}, QStringLiteral("Bağlantı kesildi")},
      {notice("badPin", QStringLiteral("Pixel 8")), DesktopNotification{"Wrong PIN", "Pixel 8", std::nullopt, ""},
       QStringLiteral("Yanlış PIN")},
      {notice("recordingSaved", movie),
       DesktopNotification{"Recording saved", movie, QStringLiteral("/home/me/Videos/Tavio"), "Open folder"},
       QStringLiteral("Video kaydedildi")},
      {notice("snapshotSaved", picture),
       DesktopNotification{"Snapshot saved", picture, QStringLiteral("/home/me/Pictures/Tavio"), "Open folder"},
       QStringLiteral("Fotoğraf kaydedildi")},
      {notice("vcamFailed", std::nullopt),
       DesktopNotification{"Virtual camera could not start", "", std::nullopt, ""},
       QStringLiteral("Sanal kamera başlatılamadı")},
      // The rest stay in the window's notice bar.
      {notice("busy", QStringLiteral("Pixel 8")), std::nullopt, std::nullopt},
      {notice("snapshotFailed", QStringLiteral("No frame yet")), std::nullopt, std::nullopt},
      {notice("recordFailed", std::nullopt), std::nullopt, std::nullopt},
      {notice("audioOutputFailed", QStringLiteral("gone")), std::nullopt, std::nullopt},
  };
  // English is compared as a whole notification. Turkish is checked for presence, summary and
  // action label only, since the body and folder come from the same notice.
  for (const Case& c : cases) {
    // Names the notice key in a failure message, because the checks below are shared by all the
    // cases.
    SCOPED_TRACE(c.notice.key.toStdString());
    EXPECT_EQ(desktopNotification(testsupport::kEnglish, c.notice), c.english);
    const auto turkish = desktopNotification(testsupport::kTurkish, c.notice);
    EXPECT_EQ(turkish.has_value(), c.turkishSummary.has_value());
    if (turkish) {
      EXPECT_EQ(turkish->summary, *c.turkishSummary);
    }
    // Only a notification with a folder offers a button, so the label is checked just for the two
    // saved files.
    if (turkish && turkish->folder) {
      EXPECT_EQ(turkish->actionLabel, "Klasörü aç");
    }
  }
}

}  // namespace
