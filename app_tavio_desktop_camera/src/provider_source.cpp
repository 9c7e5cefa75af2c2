#include "provider_source.h"

#include <chrono>
#include <thread>

namespace tavio::camera {

std::unique_ptr<ProviderSource> ProviderSource::create(std::string* error) {
  std::unique_ptr<ProviderSource> self(new ProviderSource());
  self->provider = std::make_unique<ExtensionProvider>(*self);
  self->deviceSource = DeviceSource::create(std::string(kDeviceName), error);
  if (!self->deviceSource) return nullptr;
  std::string why;
  if (!self->provider->addDevice(self->deviceSource->device, &why)) {
    *error = "cannot add device: " + why;
    return nullptr;
  }
  return self;
}

ProviderSource::~ProviderSource() {
  // The provider's thread calls into the device: stop it before the device goes.
  if (provider) provider->stopService();
  // A task running on the device's queue may hold the last reference for a moment; wait until
  // it is gone, so that nothing the device sends to outlives this destructor.
  std::weak_ptr<DeviceSource> last = deviceSource;
  deviceSource.reset();
  while (!last.expired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Properties ProviderSource::providerProperties(const PropertyKeys& keys) {
  Properties values;
  if (asks(keys, property::manufacturer)) values[std::string(property::manufacturer)] = std::string(kManufacturer);
  return values;
}

}  // namespace tavio::camera
