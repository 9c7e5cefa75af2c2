/*
 * Filters notices through a fixed table of keys and builds a notification for those listed. The
 * table also tells whether a notice's detail is a file path, which decides if a folder action is
 * attached. A key missing from the table yields nothing.
 */
#include "rows/desktop_notification.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace tavio::app {

namespace {

struct Notified {
  const char* key;
  bool savedFile;  // the detail is the saved file's path
};

constexpr std::array kNotified = std::to_array<Notified>({
    {"connectedTo", false},
    {"disconnected", false},
    {"badPin", false},
    {"recordingSaved", true},
    {"snapshotSaved", true},
    {"vcamFailed", false},
});

}  // namespace

std::optional<DesktopNotification> desktopNotification(const lumacast::TavioStrings& strings, const Notice& notice) {
  const auto* notified = std::find_if(kNotified.begin(), kNotified.end(),
                                      [&](const Notified& n) { return notice.key == QLatin1String(n.key); });
  if (notified == kNotified.end()) return std::nullopt;
  DesktopNotification notification;
  notification.summary = strings.t(notice.key, notice.args);
  notification.body = notice.detail.value_or(QString());
  // Folder and action label are set together or not at all. For a detail of "/home/u/clip.mp4" the
  // folder is "/home/u"; without a detail there is no action.
  if (notified->savedFile && notice.detail) {
    notification.folder = QFileInfo(*notice.detail).absolutePath();
    notification.actionLabel = strings.t(QStringLiteral("openFolder"));
  }
  return notification;
}

}  // namespace tavio::app
