#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace tavio::app {

QString assetPath(const QString& relative) {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tavio/assets/") + relative);
}

}  // namespace tavio::app
