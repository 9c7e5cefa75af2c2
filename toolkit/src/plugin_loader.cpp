#include "toolkit/plugin_loader.h"

#include <dlfcn.h>

namespace toolkit {

bool loadPlugin(const std::string& path, const char* entryPoint, PluginRegistrar& registrar, std::string* error) {
  // Local symbols: two plug-ins may carry copies of the same helper code without clashing.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    if (error != nullptr) *error = text != nullptr ? text : "cannot load " + path;
    return false;
  }
  auto entry = reinterpret_cast<PluginRegisterFn>(dlsym(handle, entryPoint));
  if (entry == nullptr) {
    if (error != nullptr) *error = path + " has no entry point " + entryPoint;
    dlclose(handle);
    return false;
  }
  entry(&registrar);
  return true;
}

}  // namespace toolkit
