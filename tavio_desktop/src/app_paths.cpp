/*
 * Derives file locations from the executable's directory by text alone; neither function checks
 * that the result exists.
 */
#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace tavio::app {

QString sharePath(const QString& relative) {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + relative);
}

QString assetPath(const QString& relative) { return sharePath(QStringLiteral("tavio/assets/") + relative); }

}  // namespace tavio::app
