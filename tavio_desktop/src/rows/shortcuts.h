// The window's keyboard shortcuts, declared once: the keys and what each does (Ctrl+1 to Ctrl+6
// open the panels in the rail's order, then snapshot, recording, full screen, closing and
// quitting), and the help line the general panel shows, derived from them. Plain values; any
// thread.
#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

#include "lumacast_ui/tavio_strings.h"

namespace tavio::app {

enum class ShortcutAction { openPanel, snapshot, record, fullScreen, close, quit };

struct Shortcut {
  QKeySequence keys;
  ShortcutAction action;
  QString panel;  // the panel openPanel opens (its rail key); else empty
};

// In the help line's order.
const std::vector<Shortcut>& windowShortcuts();

// "Ctrl+1…6 panels · Ctrl+Shift+S snapshot · …": each action once after its keys, the panels'
// run of keys written as its first and last; the spaces inside each entry do not break.
QString shortcutHelp(const lumacast::TavioStrings& strings);

}  // namespace tavio::app
