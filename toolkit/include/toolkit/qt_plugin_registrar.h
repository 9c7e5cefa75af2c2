// toolkit: the registrar the Qt app hands to native plug-ins. It owns the plug-ins added to it
// and destroys them (newest first) before it ends; messenger and registry must outlive it.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/plugin_registrar.h"
#include "toolkit/qt_messenger.h"
#include "toolkit/qt_texture_registry.h"

namespace toolkit {

class QtPluginRegistrar : public PluginRegistrar {
 public:
  QtPluginRegistrar(QtMessenger& messenger, QtTextureRegistry& textures);
  ~QtPluginRegistrar() override;
  QtPluginRegistrar(const QtPluginRegistrar&) = delete;
  QtPluginRegistrar& operator=(const QtPluginRegistrar&) = delete;

  Messenger& messenger() override { return messenger_; }
  TextureRegistry& textures() override { return textures_; }
  void postToMainThread(std::function<void()> task) override;
  void addPlugin(std::unique_ptr<Plugin> plugin) override;

  std::size_t pluginCount() const { return plugins_.size(); }

 private:
  QtMessenger& messenger_;
  QtTextureRegistry& textures_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace toolkit
