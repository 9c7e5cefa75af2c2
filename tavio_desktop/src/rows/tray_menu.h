// The tray menu's entries for the virtual camera and recording flags, in the tray's language,
// and the rule for when it is built again. Main thread.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "lumacast_ui/tavio_strings.h"

namespace tavio::app {

struct TrayMenuItem {
  QString key;  // "show", "vcam", "record", "snapshot", "quit"; empty for a separator
  QString label;
  bool checkable = false;
  bool checked = false;

  bool separator() const { return key.isEmpty(); }
};

std::vector<TrayMenuItem> trayMenuItems(const lumacast::TavioStrings& strings, bool vcamRunning, bool recording);

// The flags the menu was last built from; the menu is built again only when one of them changes.
class TrayMenuFlags {
 public:
  // True (and remembered) when the flags differ from the last built menu's, or nothing was built.
  bool update(bool vcamRunning, bool recording);

 private:
  std::optional<bool> vcamRunning_;
  std::optional<bool> recording_;
};

}  // namespace tavio::app
