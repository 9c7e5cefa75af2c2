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

// Calls visit for every audio sink until it returns true.
void forEachSink(const std::function<bool(GstDevice*)>& visit) {
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    bool stop = false;
    for (GList* item = devices; item && !stop; item = item->next) stop = visit(GST_DEVICE(item->data));
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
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
