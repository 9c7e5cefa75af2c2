#include "virtual_camera.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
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

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kFirstRetry = std::chrono::milliseconds(250);
constexpr auto kLongestRetry = std::chrono::milliseconds(2000);
constexpr auto kRefreshInterval = std::chrono::milliseconds(1000);
// The supervisor's questions to the extension; a longer silence counts as not answering.
constexpr int kSupervisorTimeoutMs = 1000;

// The extension publishes its output client count as decimal text. None: it did not answer.
std::optional<bool> HasClients(camera::DeviceConnection& connection) {
  const std::string key(camera::Tavio::clientsProperty);
  camera::Properties values;
  std::string error;
  const bool asked = connection.properties(connection.entry().deviceID, {key}, &values, &error);
  if (!asked) {
    if (!connection.connected() || error == camera::DeviceConnection::kNoAnswer) return std::nullopt;
    return false;
  }
  const auto found = values.find(key);
  if (found == values.end()) return false;
  const auto* text = std::get_if<std::string>(&found->second);
  return text != nullptr && std::strtoll(text->c_str(), nullptr, 10) > 0;
}

struct Session {
  std::unique_ptr<camera::DeviceConnection> connection;
  std::string stream;
};

// Connects to the device and starts its input stream; empty on failure. `found`: the device
// answered at all.
Session OpenSession(int request_timeout_ms, bool* found) {
  *found = false;
  const std::optional<camera::DeviceEntry> device = camera::findDevice();
  if (!device) return {};
  *found = true;
  std::string failure;
  std::unique_ptr<camera::DeviceConnection> connection = camera::DeviceConnection::open(*device, &failure);
  if (!connection) return {};
  connection->setRequestTimeout(request_timeout_ms);
  std::vector<camera::StreamInfo> streams;
  if (!connection->streams(&streams, &failure) || streams.size() < 2) return {};
  // The extension lists its output stream first and its input stream second.
  std::string stream = streams[1].streamID;
  if (!connection->startStream(stream, &failure)) return {};
  return {std::move(connection), std::move(stream)};
}

void CloseSession(Session& session) {
  if (session.connection && session.connection->connected()) {
    std::string failure;
    session.connection->setRequestTimeout(kSupervisorTimeoutMs);
    session.connection->stopStream(session.stream, &failure);
  }
  session.connection.reset();
}

}  // namespace

struct VirtualCamera::Impl {
  std::shared_ptr<TavioExtensionInstaller> installer;

  // The open session: Send uses it, the main thread and the supervisor swap it. Held only for
  // calls that do not wait for the extension.
  std::mutex session_lock;
  Session session;
  int32_t session_width = 0;
  int32_t session_height = 0;

  // What the supervisor is asked to do; never held across a call to the extension.
  std::mutex control_lock;
  std::condition_variable wake;
  bool quit = false;
  bool kicked = false;
  int32_t wanted_width = 0;  // 0: no session wanted
  int32_t wanted_height = 0;
  std::vector<Session> retired;  // stopped off the main thread

  std::atomic<bool> active{false};
  std::atomic<bool> open{false};
  std::atomic<bool> answering{true};
  std::atomic<bool> clients{false};
  std::atomic<bool> registered{false};

  std::thread supervisor;

  void Kick() {
    {
      std::lock_guard guard(control_lock);
      kicked = true;
    }
    wake.notify_all();
  }
  void Supervise();
  // Replaces a lost or resized session; false when it has to be tried again later.
  bool Reopen(int32_t want_width, int32_t want_height);
  void Refresh(std::unique_ptr<camera::DeviceConnection>& monitor);
};

void VirtualCamera::Impl::Supervise() {
  std::unique_ptr<camera::DeviceConnection> monitor;
  auto retry = kFirstRetry;
  Clock::time_point next_attempt{};
  Clock::time_point next_refresh{};
  for (;;) {
    int32_t want_width = 0;
    int32_t want_height = 0;
    std::vector<Session> to_close;
    {
      std::unique_lock guard(control_lock);
      const bool reopening = wanted_width > 0 && !open.load();
      wake.wait_until(guard, reopening ? std::min(next_attempt, next_refresh) : next_refresh,
                      [&] { return quit || kicked; });
      kicked = false;
      to_close.swap(retired);
      want_width = wanted_width;
      want_height = wanted_height;
      if (quit) {
        guard.unlock();
        for (Session& old : to_close) CloseSession(old);
        return;
      }
    }
    for (Session& old : to_close) CloseSession(old);

    if (want_width > 0) {
      // A closed connection, or one of the old size, is taken out and replaced.
      Session stale;
      bool lost = false;
      {
        std::lock_guard guard(session_lock);
        if (session.connection) session.connection->poll();
        const bool gone = session.connection && !session.connection->connected();
        const bool resized = session.connection && (session_width != want_width || session_height != want_height);
        if (gone || resized) {
          lost = gone;
          stale = std::move(session);
          session = {};
          clients.store(false);
        }
        open.store(session.connection != nullptr);
      }
      if (stale.connection) {
        CloseSession(stale);
        monitor.reset();
        next_attempt = Clock::now();
        retry = kFirstRetry;
      }
      if (lost) registered.store(false);
      if (!open.load() && Clock::now() >= next_attempt) {
        if (Reopen(want_width, want_height)) {
          retry = kFirstRetry;
        } else {
          next_attempt = Clock::now() + retry;
          retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
        }
      }
    }

    if (Clock::now() < next_refresh) continue;
    next_refresh = Clock::now() + kRefreshInterval;
    Refresh(monitor);
  }
}

bool VirtualCamera::Impl::Reopen(int32_t want_width, int32_t want_height) {
  bool found = false;
  Session fresh = OpenSession(kSupervisorTimeoutMs, &found);
  registered.store(found);
  if (!fresh.connection) {
    // Nothing serves the device: an extension this app started itself is started again.
    if (!found) installer->Revive();
    return false;
  }
  // The first pool buffer is made here rather than on the frame path.
  fresh.connection->takeBuffer(want_width, want_height);
  const std::optional<bool> readers = HasClients(*fresh.connection);
  std::lock_guard control(control_lock);
  if (wanted_width != want_width || wanted_height != want_height || session.connection) {
    // Stopped, resized or started meanwhile: this one goes, the next pass decides again.
    retired.push_back(std::move(fresh));
    kicked = true;
    return true;
  }
  std::lock_guard guard(session_lock);
  session = std::move(fresh);
  session_width = want_width;
  session_height = want_height;
  clients.store(readers.value_or(false));
  answering.store(true);
  open.store(true);
  return true;
}

void VirtualCamera::Impl::Refresh(std::unique_ptr<camera::DeviceConnection>& monitor) {
  if (!open.load()) {
    monitor.reset();
    registered.store(camera::findDevice().has_value());
    return;
  }
  // The client count is asked on a connection of its own, so that frames never wait for it.
  if (!monitor || !monitor->connected()) {
    monitor.reset();
    const std::optional<camera::DeviceEntry> device = camera::findDevice();
    registered.store(device.has_value());
    std::string failure;
    if (device) monitor = camera::DeviceConnection::open(*device, &failure);
    if (monitor) monitor->setRequestTimeout(kSupervisorTimeoutMs);
  }
  const std::optional<bool> readers = monitor ? HasClients(*monitor) : std::nullopt;
  answering.store(readers.has_value());
  if (readers) {
    clients.store(*readers);
    registered.store(true);
  }
}

VirtualCamera::VirtualCamera(TavioExtensionInstaller::Post post_to_main, std::string path,
                             std::chrono::milliseconds device_timeout, std::string video4linux_root)
    : extension_path(path.empty() ? InstalledExtensionPath() : std::move(path)), impl_(std::make_unique<Impl>()) {
  impl_->installer = TavioExtensionInstaller::Create(extension_path, std::move(post_to_main), device_timeout,
                                                     std::move(video4linux_root));
  impl_->supervisor = std::thread([impl = impl_.get()] { impl->Supervise(); });
}

VirtualCamera::~VirtualCamera() {
  Stop();
  {
    std::lock_guard guard(impl_->control_lock);
    impl_->quit = true;
  }
  impl_->wake.notify_all();
  impl_->supervisor.join();
  impl_->installer.reset();
}

bool VirtualCamera::IsRegistered() const {
  // While a session is wanted the supervisor watches the device: its last look is asked nobody.
  if (active()) return impl_->registered.load();
  const bool found = camera::findDevice().has_value();
  impl_->registered.store(found);
  return found;
}

bool VirtualCamera::registered() const { return impl_->registered.load(); }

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
  if (active()) return true;
  bool found = false;
  Session fresh = OpenSession(camera::DeviceConnection::kDefaultRequestTimeoutMs, &found);
  impl_->registered.store(found);
  if (!fresh.connection) return false;
  // The first pool buffer is made here rather than on the frame path.
  fresh.connection->takeBuffer(session_width, session_height);
  const bool readers = HasClients(*fresh.connection).value_or(false);
  {
    std::lock_guard control(impl_->control_lock);
    std::lock_guard guard(impl_->session_lock);
    if (impl_->session.connection) impl_->retired.push_back(std::move(impl_->session));
    impl_->session = std::move(fresh);
    impl_->session_width = session_width;
    impl_->session_height = session_height;
    impl_->wanted_width = session_width;
    impl_->wanted_height = session_height;
    impl_->clients.store(readers);
    impl_->answering.store(true);
    impl_->open.store(true);
    impl_->active.store(true);
  }
  width = session_width;
  height = session_height;
  impl_->Kick();
  return true;
}

bool VirtualCamera::active() const { return impl_->active.load(); }

void VirtualCamera::Resize(int32_t new_width, int32_t new_height) {
  if (!active() || (new_width == width && new_height == height)) return;
  {
    std::lock_guard control(impl_->control_lock);
    impl_->wanted_width = new_width;
    impl_->wanted_height = new_height;
  }
  width = new_width;
  height = new_height;
  impl_->Kick();
}

bool VirtualCamera::running() const { return impl_->open.load() && impl_->answering.load(); }

bool VirtualCamera::connected() {
  if (active()) return running() && impl_->clients.load();
  const std::optional<camera::DeviceEntry> device = camera::findDevice();
  if (!device) return false;
  std::string failure;
  const std::unique_ptr<camera::DeviceConnection> connection = camera::DeviceConnection::open(*device, &failure);
  return connection && HasClients(*connection).value_or(false);
}

void VirtualCamera::Send(const Image& frame) {
  // Never held across a call that waits for the extension, so taking it is quick.
  std::unique_lock guard(impl_->session_lock);
  camera::DeviceConnection* connection = impl_->session.connection.get();
  if (connection == nullptr || frame.width != impl_->session_width || frame.height != impl_->session_height) return;
  // A full queue means the extension is behind: the newest frame is the one dropped.
  if (connection->queueCount() < connection->queueCapacity()) {
    const std::shared_ptr<camera::ClientBuffer> buffer = connection->takeBuffer(frame.width, frame.height);
    if (buffer) {
      const size_t row_bytes = static_cast<size_t>(frame.width) * 4;
      for (int32_t y = 0; y < frame.height; ++y) {
        std::memcpy(buffer->data + static_cast<size_t>(y) * static_cast<size_t>(buffer->stride), frame.row(y),
                    row_bytes);
      }
      connection->enqueue(impl_->session.stream, buffer, camera::hostTimeNs());
    }
  }
  if (!connection->connected()) {
    // The extension went away: reported at once, and the supervisor reconnects.
    impl_->open.store(false);
    impl_->clients.store(false);
    guard.unlock();
    impl_->Kick();
  }
}

void VirtualCamera::Stop() {
  {
    std::lock_guard control(impl_->control_lock);
    std::lock_guard guard(impl_->session_lock);
    if (impl_->session.connection) impl_->retired.push_back(std::move(impl_->session));
    impl_->session = {};
    impl_->session_width = 0;
    impl_->session_height = 0;
    impl_->wanted_width = 0;
    impl_->wanted_height = 0;
    impl_->open.store(false);
    impl_->clients.store(false);
    impl_->active.store(false);
  }
  width = 0;
  height = 0;
  impl_->Kick();
}

}  // namespace tavio
