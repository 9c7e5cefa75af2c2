// toolkit: what a native plug-in sees of the app. Plain C++, no Qt.
// A plug-in library exports one C entry point that receives a registrar; through it the plug-in
// reaches the method channels, the texture registry and the main thread, and hands itself over
// to be kept alive for as long as the registrar lives.
#pragma once

#include <functional>
#include <memory>

#include "toolkit/method_channel.h"
#include "toolkit/texture_registry.h"

namespace toolkit {

class Plugin {
 public:
  virtual ~Plugin() = default;
};

class PluginRegistrar {
 public:
  virtual ~PluginRegistrar() = default;
  virtual Messenger& messenger() = 0;
  virtual TextureRegistry& textures() = 0;
  // Runs the task later on the main thread; callable from any thread.
  virtual void postToMainThread(std::function<void()> task) = 0;
  // Plug-ins are destroyed in reverse order of adding, when the registrar ends.
  virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

// The type of a plug-in library's registration entry point.
using PluginRegisterFn = void (*)(PluginRegistrar* registrar);

}  // namespace toolkit
