#include "audio_output.h"

#include <functional>

namespace lumacast::audio_output {

namespace {

std::string deviceId(GstDevice* device) {
  std::string id;
  if (GstStructure* properties = gst_device_get_properties(device)) {
    if (const char* name = gst_structure_get_string(properties, "internal-name")) id = name;
    else if (const char* node = gst_structure_get_string(properties, "node.name")) id = node;
    gst_structure_free(properties);
  }
  if (id.empty()) {
    gchar* name = gst_device_get_display_name(device);
    id = name;
    g_free(name);
  }
  return id;
}

// Calls visit for every audio sink until it returns true. The sinks are probed through the
// PulseAudio provider, which also lists PipeWire's sinks (pipewire-pulse): PipeWire's own device
// provider corrupts the heap when it is stopped (Debian 12's gstreamer1.0-pipewire), and the
// receiver would start and stop it for every phone.
void forEachSink(const std::function<bool(GstDevice*)>& visit) {
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("pulsedeviceprovider");
  if (!provider) return;
  GList* devices = gst_device_provider_get_devices(provider);
  bool stop = false;
  for (GList* item = devices; item && !stop; item = item->next) {
    GstDevice* device = GST_DEVICE(item->data);
    if (gst_device_has_classes(device, "Audio/Sink")) stop = visit(device);
  }
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(provider);
}

}  // namespace

std::vector<MediaDeviceInfo> enumerate() {
  std::vector<MediaDeviceInfo> result;
  forEachSink([&](GstDevice* device) {
    gchar* label = gst_device_get_display_name(device);
    result.push_back(MediaDeviceInfo{deviceId(device), "audiooutput", label});
    g_free(label);
    return false;
  });
  return result;
}

GstElement* makeSink(const std::string& wanted) {
  GstElement* sink = nullptr;
  forEachSink([&](GstDevice* device) {
    const bool match = deviceId(device) == wanted;
    if (match || !sink) {
      if (sink) gst_object_unref(sink);
      sink = gst_device_create_element(device, nullptr);
    }
    return match;
  });
  if (!sink) sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", FALSE, nullptr);
  return sink;
}

}  // namespace lumacast::audio_output
