// The extension's provider: owns the camera service provider and the one device.
#pragma once

#include <memory>
#include <string>

#include "device_source.h"
#include "tavio/camera/provider.h"

namespace tavio::camera {

class ProviderSource final : public ExtensionProviderSource {
 public:
  // Creates the provider and the device "Tavio Camera" and adds the device. None when that
  // fails, with "cannot add device: ..." or "cannot add streams: ..." in *error.
  static std::unique_ptr<ProviderSource> create(std::string* error);
  // Returns once the device is gone: it sends nothing after this. Other holders of deviceSource
  // must let go first.
  ~ProviderSource() override;

  bool connect(const Client&) override { return true; }
  void disconnect(const Client&) override {}
  Properties providerProperties(const PropertyKeys& keys) override;
  void setProviderProperties(const Properties&) override {}

  std::unique_ptr<ExtensionProvider> provider;
  std::shared_ptr<DeviceSource> deviceSource;

 private:
  ProviderSource() = default;
};

}  // namespace tavio::camera
