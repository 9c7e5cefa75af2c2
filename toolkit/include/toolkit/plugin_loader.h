// toolkit: loads a native plug-in library and runs its registration entry point.
#pragma once

#include <string>

#include "toolkit/plugin_registrar.h"

namespace toolkit {

// dlopen()s `path` (kept loaded until the process ends), looks up `entryPoint` (a PluginRegisterFn)
// and calls it with the registrar. False with `error` set when the library or symbol is missing.
bool loadPlugin(const std::string& path, const char* entryPoint, PluginRegistrar& registrar, std::string* error);

}  // namespace toolkit
