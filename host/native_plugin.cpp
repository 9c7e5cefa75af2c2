/*
 * Locates the plug-in relative to the executable and registers it, turning a load failure into a
 * log line and false.
 */
#include "native_plugin.h"

#include <QCoreApplication>
#include <QDir>

#include <string>

#include "toolkit/plugin_loader.h"

namespace tavio::host {

QString nativePluginPath() {
  // The application object must already exist; cleanPath then folds `/opt/bin/../lib` into
  // `/opt/lib`.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tavio/libtavio_native.so"));
}

bool registerNativePlugin(toolkit::PluginRegistrar& registrar, const QString& path) {
  std::string error;
  if (!toolkit::loadPlugin(path.toStdString(), "TavioNativePluginRegisterWithRegistrar", registrar, &error)) {
    qCInfo(lcHost).noquote() << "native plug-in not loaded:" << QString::fromStdString(error);
    return false;
  }
  return true;
}

}  // namespace tavio::host
