// The library's only exported symbol: the host calls it once with its registrar.
#include "tavio_native_plugin.h"

extern "C" __attribute__((visibility("default"))) void TavioNativePluginRegisterWithRegistrar(
    toolkit::PluginRegistrar* registrar) {
  tavio::TavioNativePlugin::RegisterWithRegistrar(*registrar);
}
