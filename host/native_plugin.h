// Loading the native plug-in from lib/tavio/ next to bin/ and registering it on the app's
// registrar (channel "tavio_native").
#pragma once

#include <QString>

#include "host_log.h"
#include "toolkit/plugin_registrar.h"

namespace tavio::host {

// <dir of the running executable>/../lib/tavio/libtavio_native.so
QString nativePluginPath();
// Without the plug-in the app still runs: its channel calls then complete with their absent
// results. A failure is logged and reported as false.
bool registerNativePlugin(toolkit::PluginRegistrar& registrar, const QString& path = nativePluginPath());

}  // namespace tavio::host
