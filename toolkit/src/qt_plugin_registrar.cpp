#include "toolkit/qt_plugin_registrar.h"

#include <QMetaObject>

namespace toolkit {

QtPluginRegistrar::QtPluginRegistrar(QtMessenger& messenger, QtTextureRegistry& textures)
    : messenger_(messenger), textures_(textures) {}

QtPluginRegistrar::~QtPluginRegistrar() {
  while (!plugins_.empty()) plugins_.pop_back();
}

void QtPluginRegistrar::postToMainThread(std::function<void()> task) {
  // Queued on the messenger, which lives on the main thread.
  QMetaObject::invokeMethod(&messenger_, std::move(task), Qt::QueuedConnection);
}

void QtPluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

}  // namespace toolkit
