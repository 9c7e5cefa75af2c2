// Starting with the session: an XDG autostart entry in the user's configuration
// ($XDG_CONFIG_HOME/autostart/tavio.desktop) that starts the receiver in the tray. Its presence
// is the setting, so a desktop's own autostart settings and the general panel stay in step.
#pragma once

#include <QString>

namespace tavio::app {

// Where the entry lives.
QString autostartEntryPath();
bool autostartEnabled();
// Writes the entry starting `program` with --minimized, or removes it. False with a message when
// the file cannot be written or removed.
bool setAutostart(bool on, const QString& program, QString* error);

}  // namespace tavio::app
