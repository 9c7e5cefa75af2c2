// toolkit: the texture registry of the Qt app. Views listen to frameAvailable (always emitted on
// the main thread) and then fetch the picture with copyPixels from their drawing thread.
#pragma once

#include <QObject>

#include <map>
#include <mutex>

#include "toolkit/texture_registry.h"

namespace toolkit {

class QtTextureRegistry : public QObject, public TextureRegistry {
  Q_OBJECT

 public:
  explicit QtTextureRegistry(QObject* parent = nullptr);
  // The process-wide registry, made on first use and owned by the application object.
  static QtTextureRegistry& instance();

  std::int64_t registerTexture(PixelProvider* provider) override;
  bool markTextureFrameAvailable(std::int64_t id) override;
  bool unregisterTexture(std::int64_t id) override;

  // Any thread. False for an unknown id or when the provider has no picture.
  bool copyPixels(std::int64_t id, PixelBuffer& buffer);
  bool contains(std::int64_t id) const;

 Q_SIGNALS:
  void frameAvailable(qint64 id);

 private:
  // Held during copyPixels too, so that unregistering waits for a running copy.
  mutable std::mutex lock_;
  std::map<std::int64_t, PixelProvider*> providers_;
  std::int64_t nextId_ = 1;
};

}  // namespace toolkit
