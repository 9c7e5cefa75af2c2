// The general panel's rows: the system camera (its switch with the status line, starting with
// Tavio, and the one step it needs next), closing to the tray, notifying
// the desktop while the window is hidden, starting at login, the preview mode, the language, the
// keyboard shortcuts, the folders of recordings and snapshots, and the version. Plain values; any thread.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "lumacast_ui/tavio_strings.h"
#include "rows/panel_rows.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

struct GeneralPanelInput {
  VirtualCameraStatus vcam;
  bool previewLossless = true;
  bool vcamAutoStart = true;
  bool closeToTray = true;
  bool notifications = true;
  bool startAtLogin = false;
  std::optional<QString> language;  // the stored code; none follows the system
  QString version;                  // "0.1.0"
};

// Row ids, for the model's set() and activate().
namespace general_row {
inline constexpr char virtualCamera[] = "virtualCamera";
inline constexpr char vcamAutoStart[] = "vcamAutoStart";
inline constexpr char approveDriver[] = "approveDriver";
inline constexpr char uninstallCamera[] = "uninstallCamera";
inline constexpr char installCamera[] = "installCamera";
inline constexpr char closeToTray[] = "closeToTray";
inline constexpr char notifications[] = "desktopNotifications";
inline constexpr char startAtLogin[] = "startAtLogin";
inline constexpr char previewMode[] = "previewMode";
inline constexpr char language[] = "language";
inline constexpr char shortcuts[] = "shortcuts";
inline constexpr char openRecordings[] = "openRecordings";
inline constexpr char openSnapshots[] = "openSnapshots";
inline constexpr char about[] = "about";
}  // namespace general_row

// The line under the camera switch, the first that holds of: waiting for the user's approval, in
// use by an application, ready, off, not installed.
QString virtualCameraStatusLine(const lumacast::TavioStrings& strings, const VirtualCameraStatus& vcam);

std::vector<PanelSection> generalPanelSections(const lumacast::TavioStrings& strings, const GeneralPanelInput& input);

}  // namespace tavio::app
