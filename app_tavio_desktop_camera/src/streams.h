// The device's two stream sources: the output stream other applications read and the input
// stream the virtual camera client pushes into. Both offer the same five BGRA formats.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tavio/camera/provider.h"

namespace tavio::camera {

class DeviceSource;

class SourceStream final : public ExtensionStreamSource {
 public:
  SourceStream(std::vector<Size> formats, std::weak_ptr<DeviceSource> device);

  std::vector<Size> streamFormats() const override { return formats; }
  Properties streamProperties(const PropertyKeys& keys) override;
  // Stores a valid active format index under lock; anything else is ignored.
  void setStreamProperties(const Properties& values) override;
  bool authorizedToStartStream(const Client&) override { return true; }
  void startStream() override;
  void stopStream() override;

  // The active format's size (read under lock).
  Size activeSize();

  std::shared_ptr<ExtensionStream> stream;
  const std::vector<Size> formats;
  const std::weak_ptr<DeviceSource> device;
  std::mutex lock;
  int64_t active = 0;  // guarded by lock
};

class SinkStream final : public ExtensionStreamSource {
 public:
  SinkStream(std::vector<Size> formats, std::weak_ptr<DeviceSource> device);

  std::vector<Size> streamFormats() const override { return formats; }
  Properties streamProperties(const PropertyKeys& keys) override;
  void setStreamProperties(const Properties& values) override;
  bool authorizedToStartStream(const Client& client) override;
  void startStream() override;
  void stopStream() override;

  std::shared_ptr<ExtensionStream> stream;
  const std::vector<Size> formats;
  const std::weak_ptr<DeviceSource> device;
  // Touched only by the provider's calls:
  std::optional<Client> client;
  int64_t activeFormatIndex = 0;
};

}  // namespace tavio::camera
