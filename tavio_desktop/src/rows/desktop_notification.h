// Which notices reach the desktop's notification service while the window is off screen (a phone
// connected or left, a wrong PIN, a movie or picture saved, the camera failing), and what such a
// notification says: the notice's text as its summary, its detail as the body, and for a saved
// file the folder its action opens. Plain values; any thread.
#pragma once

#include <QString>

#include <optional>

#include "lumacast_ui/tavio_strings.h"
#include "notice.h"

namespace tavio::app {

struct DesktopNotification {
  QString summary;
  QString body;
  std::optional<QString> folder;  // the saved file's folder, opened by the notification's action
  QString actionLabel;            // the action's text, when there is a folder

  bool operator==(const DesktopNotification&) const = default;
};

// None for a notice that stays inside the window.
std::optional<DesktopNotification> desktopNotification(const lumacast::TavioStrings& strings, const Notice& notice);

}  // namespace tavio::app
