#include "recorder_audio.h"

#include <gst/gst.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tavio {

namespace {

// pulsesrc's name for the monitor of whatever output is the default.
constexpr char kDefaultMonitor[] = "@DEFAULT_MONITOR@";

// The device provider leaks its main loop and context each time it finds no server, so it is
// only asked when a server answers on its socket.
bool SoundServerReachable() {
  if (std::getenv("PULSE_SERVER") != nullptr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string path =
      (runtime != nullptr && *runtime != '\0' ? std::string(runtime) : "/run/user/" + std::to_string(getuid())) +
      "/pulse/native";
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reachable = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return reachable;
}

bool ContainsIgnoringCase(const char* text, const std::string& part) {
  gchar* folded_text = g_utf8_casefold(text, -1);
  gchar* folded_part = g_utf8_casefold(part.c_str(), -1);
  const bool found = std::strstr(folded_text, folded_part) != nullptr;
  g_free(folded_text);
  g_free(folded_part);
  return found;
}

// The source's server-side name, which pulsesrc's "device" takes.
std::string SourceName(GstDevice* device) {
  std::string name;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name") != nullptr) {
    gchar* value = nullptr;
    g_object_get(device, "internal-name", &value, nullptr);
    if (value != nullptr) name = value;
    g_free(value);
  }
  return name;
}

}  // namespace

std::string RecordingAudioSource(const std::string& wanted) {
  if (!SoundServerReachable()) return {};
  if (wanted.empty()) return kDefaultMonitor;
  // The PulseAudio provider, not PipeWire's: PipeWire's device provider corrupts the heap when
  // it is stopped (Debian 12's gstreamer1.0-pipewire); pipewire-pulse lists PipeWire's sources.
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("pulsedeviceprovider");
  if (provider == nullptr) return kDefaultMonitor;
  std::string chosen;
  GList* devices = gst_device_provider_get_devices(provider);
  for (GList* item = devices; item != nullptr && chosen.empty(); item = item->next) {
    GstDevice* device = GST_DEVICE(item->data);
    if (!gst_device_has_classes(device, "Audio/Source")) continue;
    gchar* description = gst_device_get_display_name(device);
    if (description != nullptr && ContainsIgnoringCase(description, wanted)) chosen = SourceName(device);
    g_free(description);
  }
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(provider);
  return chosen.empty() ? kDefaultMonitor : chosen;
}

}  // namespace tavio
