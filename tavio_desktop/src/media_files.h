// Where snapshots and recordings go: a "Tavio" folder in the user's XDG pictures or videos
// directory, made when first needed. Main thread.
#pragma once

#include <QDateTime>
#include <QStandardPaths>
#include <QString>

#include <optional>

namespace tavio::app {

// The "Tavio" folder in the user's pictures or videos directory (not created here).
QString mediaFolder(QStandardPaths::StandardLocation location);

// A new file "Tavio_<yyyyMMdd_HHmmss><extension>" in the folder, with "-2", "-3", ... before the
// extension when a file of that second already exists. The file is created empty, so that a name
// is never handed out twice even while the native side has not written it yet. None when the
// folder or the file cannot be created.
std::optional<QString> reserveMediaFile(QStandardPaths::StandardLocation location, const QString& extension,
                                        const QDateTime& when = QDateTime::currentDateTime());

// Removes a reserved file that was never written (the native side failed before writing).
void releaseMediaFile(const QString& path);

}  // namespace tavio::app
