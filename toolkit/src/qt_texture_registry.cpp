/*
 * Maps integer ids to pixel providers and passes on word of new frames. A producer registers a
 * provider and announces each frame by its id; a listener to frameAvailable then fetches the
 * pixels with copyPixels. One lock guards the map and the id counter.
 */
#include "toolkit/qt_texture_registry.h"

#include <QCoreApplication>
#include <QPointer>

namespace toolkit {

QtTextureRegistry::QtTextureRegistry(QObject* parent) : QObject(parent) {}

QtTextureRegistry& QtTextureRegistry::instance() {
  static QPointer<QtTextureRegistry> registry;
  if (registry.isNull()) registry = new QtTextureRegistry(QCoreApplication::instance());
  return *registry;
}

std::int64_t QtTextureRegistry::registerTexture(PixelProvider* provider) {
  std::lock_guard guard(lock_);
  // The counter only grows, so unregistering a texture does not free its id for another.
  const std::int64_t id = nextId_++;
  providers_[id] = provider;
  return id;
}

bool QtTextureRegistry::markTextureFrameAvailable(std::int64_t id) {
  // contains() has released the lock by the time the signal is emitted, so a directly called slot
  // can use copyPixels.
  if (!contains(id)) return false;
  // Auto connection: emitted directly on the main thread, queued to it from any other.
  QMetaObject::invokeMethod(this, [this, id] { Q_EMIT frameAvailable(id); });
  return true;
}

bool QtTextureRegistry::unregisterTexture(std::int64_t id) {
  std::lock_guard guard(lock_);
  return providers_.erase(id) > 0;
}

bool QtTextureRegistry::copyPixels(std::int64_t id, PixelBuffer& buffer) {
  std::lock_guard guard(lock_);
  auto found = providers_.find(id);
  // The provider runs under the lock, so unregisterTexture waits for a copy under way to end.
  return found != providers_.end() && found->second->copyPixels(buffer);
}

bool QtTextureRegistry::contains(std::int64_t id) const {
  std::lock_guard guard(lock_);
  return providers_.count(id) > 0;
}

}  // namespace toolkit
