/*
 * Builds the tray menu as a flat list of entries from two flags, and remembers those flags so that
 * a caller can tell when the list is out of date.
 */
#include "rows/tray_menu.h"

namespace tavio::app {

std::vector<TrayMenuItem> trayMenuItems(const lumacast::TavioStrings& strings, bool vcamRunning, bool recording) {
  const auto item = [&](const char* key, const char* labelKey) {
    return TrayMenuItem{QString::fromLatin1(key), strings.t(QString::fromLatin1(labelKey))};
  };
  TrayMenuItem vcam = item("vcam", "virtualCamera");
  vcam.checkable = true;
  vcam.checked = vcamRunning;
  // A default-constructed entry has an empty key, which makes it a separator.
  return {item("show", "show"),
          TrayMenuItem{},
          vcam,
          item("record", recording ? "stopRecording" : "record"),
          item("snapshot", "snapshot"),
          TrayMenuItem{},
          item("quit", "quit")};
}

// An empty optional equals neither true nor false, so the first call returns true even for two
// false flags.
bool TrayMenuFlags::update(bool vcamRunning, bool recording) {
  if (vcamRunning_ == vcamRunning && recording_ == recording) return false;
  vcamRunning_ = vcamRunning;
  recording_ = recording;
  return true;
}

}  // namespace tavio::app
