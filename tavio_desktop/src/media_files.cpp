/*
 * Names are reserved by creating the file itself, and a reservation is given back by deleting the
 * file if it is still empty.
 */
#include "media_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavio::app {

QString mediaFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location) + QStringLiteral("/Tavio");
}

std::optional<QString> reserveMediaFile(QStandardPaths::StandardLocation location, const QString& extension,
                                        const QDateTime& when) {
  const QString folder = mediaFolder(location);
  if (!QDir().mkpath(folder)) return std::nullopt;
  const QString stem = folder + QStringLiteral("/Tavio_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  for (int counter = 1;; ++counter) {
    const QString path = counter == 1 ? stem + extension : stem + QStringLiteral("-%1").arg(counter) + extension;
    QFile file(path);
    // NewOnly makes the open fail on an existing file, so checking and claiming a name are one
    // step.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
    // Failure with no file there is not a name clash; trying further numbers would loop forever.
    if (!file.exists()) return std::nullopt;
  }
}

void releaseMediaFile(const QString& path) {
  if (QFileInfo(path).size() == 0) QFile::remove(path);
}

}  // namespace tavio::app
