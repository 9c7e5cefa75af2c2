/*
 * Builds the window's shortcut table once and derives the help line from that same table, so the
 * two cannot disagree on keys or order. Entries that share an action must stay next to each other,
 * because shortcutHelp merges only neighbours.
 */
#include "rows/shortcuts.h"

#include <QStringList>

#include "rows/rail_panels.h"

namespace tavio::app {

namespace {

std::vector<Shortcut> declared() {
  std::vector<Shortcut> shortcuts;
  for (std::size_t i = 0; i < kRailPanels.size(); ++i) {
    // Relies on Qt's digit key codes being consecutive: index 0 gives Ctrl+1 and index 5 gives
    // Ctrl+6. A tenth panel would run past Key_9.
    shortcuts.push_back({QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), ShortcutAction::openPanel,
                         QString::fromLatin1(kRailPanels[i].key)});
  }
  shortcuts.push_back({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), ShortcutAction::snapshot, {}});
  shortcuts.push_back({QKeySequence(Qt::CTRL | Qt::Key_R), ShortcutAction::record, {}});
  shortcuts.push_back({QKeySequence(Qt::Key_F11), ShortcutAction::fullScreen, {}});
  shortcuts.push_back({QKeySequence(Qt::Key_Escape), ShortcutAction::close, {}});
  shortcuts.push_back({QKeySequence(Qt::CTRL | Qt::Key_Q), ShortcutAction::quit, {}});
  return shortcuts;
}

const char* helpKey(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::openPanel: return "shortcutPanels";
    case ShortcutAction::snapshot: return "shortcutSnapshot";
    case ShortcutAction::record: return "shortcutRecord";
    case ShortcutAction::fullScreen: return "shortcutFullScreen";
    case ShortcutAction::close: return "shortcutClose";
    case ShortcutAction::quit: return "shortcutQuit";
  }
  return "";
}

}  // namespace

const std::vector<Shortcut>& windowShortcuts() {
  // Built on the first call; the returned reference stays valid until the program's static objects
  // are destroyed.
  static const std::vector<Shortcut> shortcuts = declared();
  return shortcuts;
}

QString shortcutHelp(const lumacast::TavioStrings& strings) {
  const std::vector<Shortcut>& shortcuts = windowShortcuts();
  QStringList parts;
  // No increment here: the body moves i to the end of the run it has just written.
  for (std::size_t i = 0; i < shortcuts.size();) {
    // The run of shortcuts with this action: "Ctrl+1…6" for the panels.
    std::size_t end = i + 1;
    while (end < shortcuts.size() && shortcuts[end].action == shortcuts[i].action) ++end;
    QString keys = shortcuts[i].keys.toString(QKeySequence::NativeText);
    // Only the last character of the run's final shortcut is added, which works because the panel
    // keys are single digits.
    if (end - i > 1) keys += QStringLiteral("…") + shortcuts[end - 1].keys.toString(QKeySequence::NativeText).right(1);
    QString entry = keys + QLatin1Char(' ') + strings.t(QLatin1String(helpKey(shortcuts[i].action)));
    // Lines break between shortcuts only: no-break spaces inside one.
    parts.append(entry.replace(QLatin1Char(' '), QChar(0x00A0)));
    i = end;
  }
  return parts.join(QStringLiteral(" · "));
}

}  // namespace tavio::app
