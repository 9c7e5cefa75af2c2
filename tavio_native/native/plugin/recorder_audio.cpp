#include "recorder_audio.h"

#include <gst/gst.h>

#include <string>

#include "toolkit/sound_server.h"

namespace tavio {

namespace {

// pulsesrc's name for the monitor of whatever output is the default.
constexpr char kDefaultMonitor[] = "@DEFAULT_MONITOR@";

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

std::string RecordingAudioSource(const std::string& sink) {
  if (!toolkit::soundServerReachable()) return {};
  if (sink.empty()) return kDefaultMonitor;
  // A sound card's microphone often carries its speakers' description: only the name of the
  // output's own monitor is trusted.
  const std::string monitor = sink + ".monitor";
  // The PulseAudio provider, not PipeWire's: PipeWire's device provider corrupts the heap when
  // it is stopped (Debian 12's gstreamer1.0-pipewire); pipewire-pulse lists PipeWire's sources.
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("pulsedeviceprovider");
  if (provider == nullptr) return kDefaultMonitor;
  bool found = false;
  GList* devices = gst_device_provider_get_devices(provider);
  for (GList* item = devices; item != nullptr && !found; item = item->next) {
    GstDevice* device = GST_DEVICE(item->data);
    found = gst_device_has_classes(device, "Audio/Source") && SourceName(device) == monitor;
  }
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(provider);
  return found ? monitor : kDefaultMonitor;
}

}  // namespace tavio
