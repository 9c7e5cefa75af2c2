#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace tavio::app {

namespace {

// An Exec argument as the desktop entry format wants it: % doubled (field codes), and quoted when
// it holds a reserved character, with ", `, $ and \ escaped inside the quotes; every backslash
// doubled once more, since the value itself is unescaped before the quoting is read.
QString execArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString escaped = argument;
  escaped.replace(u'%', QStringLiteral("%%"));
  if (!std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) return escaped;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : escaped) {
    if (c == u'\\') {
      quoted += QStringLiteral("\\\\\\\\");
      continue;
    }
    if (c == u'"' || c == u'`' || c == u'$') quoted += QStringLiteral("\\\\");
    quoted += c;
  }
  return quoted + u'"';
}

}  // namespace

QString autostartEntryPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/tavio.desktop");
}

bool autostartEnabled() { return QFileInfo::exists(autostartEntryPath()); }

bool setAutostart(bool on, const QString& program, QString* error) {
  const QString path = autostartEntryPath();
  if (!on) {
    if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
    *error = QStringLiteral("cannot remove ") + path;
    return false;
  }
  if (!QDir().mkpath(QFileInfo(path).path())) {
    *error = QStringLiteral("cannot make ") + QFileInfo(path).path();
    return false;
  }
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Tavio\n"
                            "Comment=Receive your phones' cameras from login, in the tray\n"
                            "Exec=%1 --minimized\n"
                            "Icon=tavio\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(execArgument(program));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit()) {
    *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

}  // namespace tavio::app
