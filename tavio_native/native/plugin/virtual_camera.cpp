#include "virtual_camera.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "tavio/camera/device_client.h"
#include "tavio/camera/sample_buffer.h"

namespace tavio {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMissingExtension = -2;
constexpr int64_t kDriverRefusedBefore = -3;

bool Outstanding(int state) {
  return state == TavioExtensionInstaller::kSubmitted || state == TavioExtensionInstaller::kNeedsApproval;
}

// The installer's failure text, or a general one when it has none.
std::string FailureText(const TavioExtensionInstaller& installer) {
  const std::string cause = installer.error();
  return cause.empty() ? "System extension request failed" : cause;
}

std::string InstalledExtensionPath() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (exe.parent_path() / "../libexec/tavio/tavio-camera").lexically_normal().string();
}

// The extension publishes its output client count as decimal text.
bool HasClients(camera::DeviceConnection& connection) {
  const std::string key(camera::Tavio::clientsProperty);
  camera::Properties values;
  std::string error;
  if (!connection.properties(connection.entry().deviceID, {key}, &values, &error)) return false;
  const auto found = values.find(key);
  if (found == values.end()) return false;
  const auto* text = std::get_if<std::string>(&found->second);
  return text != nullptr && std::strtoll(text->c_str(), nullptr, 10) > 0;
}

}  // namespace

struct VirtualCamera::Impl {
  std::shared_ptr<TavioExtensionInstaller> installer;
  // The session: a connection to the device and its input stream; set exactly while running.
  std::unique_ptr<camera::DeviceConnection> connection;
  std::string stream;
};

VirtualCamera::VirtualCamera(TavioExtensionInstaller::Post post_to_main, std::string path,
                             std::chrono::milliseconds device_timeout, std::string video4linux_root)
    : extension_path(path.empty() ? InstalledExtensionPath() : std::move(path)), impl_(std::make_unique<Impl>()) {
  impl_->installer = TavioExtensionInstaller::Create(extension_path, std::move(post_to_main), device_timeout,
                                                     std::move(video4linux_root));
}

VirtualCamera::~VirtualCamera() {
  Stop();
  impl_->installer.reset();
}

bool VirtualCamera::IsRegistered() const { return camera::findDevice().has_value(); }

int64_t VirtualCamera::Register(bool install) {
  TavioExtensionInstaller& installer = *impl_->installer;
  const int state = installer.state();
  // A prompt still up is outstanding too: a new request would wait for its answer.
  if (Outstanding(state)) return 1;
  if (state == TavioExtensionInstaller::kFailed) error = FailureText(installer);
  if (install && IsRegistered()) return 0;
  std::error_code ec;
  if (extension_path.empty() || !fs::exists(extension_path, ec)) {
    error = "Camera extension is missing from the app bundle";
    return kMissingExtension;
  }
  installer.Submit(install);
  return 1;
}

int64_t VirtualCamera::RequestDriver(bool ask_again) {
  TavioExtensionInstaller& installer = *impl_->installer;
  const int state = installer.state();
  if (Outstanding(state)) return 1;
  if (state == TavioExtensionInstaller::kFailed) error = FailureText(installer);
  if (installer.LoopbackPresent()) return 0;
  if (!installer.SubmitDriver(ask_again)) {
    error = installer.error();
    return kDriverRefusedBefore;
  }
  return 1;
}

bool VirtualCamera::awaiting_approval() const {
  return impl_->installer->state() == TavioExtensionInstaller::kNeedsApproval;
}

bool VirtualCamera::Start(int32_t session_width, int32_t session_height) {
  if (running()) return true;
  const std::optional<camera::DeviceEntry> device = camera::findDevice();
  if (!device) return false;
  std::string failure;
  std::unique_ptr<camera::DeviceConnection> connection = camera::DeviceConnection::open(*device, &failure);
  if (!connection) return false;
  std::vector<camera::StreamInfo> streams;
  if (!connection->streams(&streams, &failure) || streams.size() < 2) return false;
  // The extension lists its output stream first and its input stream second.
  const std::string stream = streams[1].streamID;
  if (!connection->startStream(stream, &failure)) return false;
  impl_->connection = std::move(connection);
  impl_->stream = stream;
  width = session_width;
  height = session_height;
  // The first pool buffer is made here rather than on the frame path.
  impl_->connection->takeBuffer(width, height);
  return true;
}

bool VirtualCamera::running() const { return impl_->connection != nullptr; }

bool VirtualCamera::connected() {
  if (impl_->connection) return HasClients(*impl_->connection);
  const std::optional<camera::DeviceEntry> device = camera::findDevice();
  if (!device) return false;
  std::string failure;
  const std::unique_ptr<camera::DeviceConnection> connection = camera::DeviceConnection::open(*device, &failure);
  return connection && HasClients(*connection);
}

void VirtualCamera::Send(const Image& frame) {
  camera::DeviceConnection* connection = impl_->connection.get();
  if (connection == nullptr || frame.width != width || frame.height != height) return;
  // A full queue means the extension is behind: the newest frame is the one dropped.
  if (connection->queueCount() >= connection->queueCapacity()) return;
  const std::shared_ptr<camera::ClientBuffer> buffer = connection->takeBuffer(width, height);
  if (!buffer) return;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(buffer->data + static_cast<size_t>(y) * static_cast<size_t>(buffer->stride), frame.row(y), row_bytes);
  }
  connection->enqueue(impl_->stream, buffer, camera::hostTimeNs());
}

void VirtualCamera::Stop() {
  if (impl_->connection) {
    std::string failure;
    impl_->connection->stopStream(impl_->stream, &failure);
    impl_->connection.reset();
  }
  impl_->stream.clear();
  width = 0;
  height = 0;
}

}  // namespace tavio
