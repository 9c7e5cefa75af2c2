#include "audio_output.h"

#include <functional>
#include <string>

#include "engine_log.h"
#include "toolkit/sound_server.h"

namespace lumacast::audio_output {

namespace {

std::string deviceId(GstDevice* device) {
  std::string id;
  // The pulse provider's devices carry the sink's name as a property of their own; PulseAudio's
  // property list has no node name.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    gchar* name = nullptr;
    g_object_get(device, "internal-name", &name, nullptr);
    if (name) id = name;
    g_free(name);
  }
  if (GstStructure* properties = id.empty() ? gst_device_get_properties(device) : nullptr) {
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
  if (!toolkit::soundServerReachable()) return;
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
  bool anyDevice = false;
  forEachSink([&](GstDevice* device) {
    anyDevice = true;
    if (wanted.empty() || deviceId(device) != wanted) return false;
    sink = gst_device_create_element(device, nullptr);
    return true;
  });
  // Without a device name pulsesink plays on the server's default output and follows it when
  // the user changes the default.
  if (!sink && anyDevice) sink = gst_element_factory_make("pulsesink", nullptr);
  if (!sink) sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", FALSE, nullptr);
  // Sinks come and go with the chosen output: the pipeline must never run on one's clock.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "provide-clock")) {
    g_object_set(sink, "provide-clock", FALSE, nullptr);
  }
  return sink;
}

void replaceSink(GstPad* source, GstElement* sink) {
  gst_pad_add_probe(
      source, GST_PAD_PROBE_TYPE_IDLE,
      [](GstPad* pad, GstPadProbeInfo*, gpointer data) {
        auto* replacement = static_cast<GstElement*>(data);
        GstElement* owner = gst_pad_get_parent_element(pad);
        GstObject* bin = owner ? gst_object_get_parent(GST_OBJECT(owner)) : nullptr;
        if (bin) {
          if (GstPad* peer = gst_pad_get_peer(pad)) {
            GstElement* old = gst_pad_get_parent_element(peer);
            gst_pad_unlink(pad, peer);
            gst_object_unref(peer);
            if (old) {
              gst_element_set_state(old, GST_STATE_NULL);
              gst_bin_remove(GST_BIN(bin), old);
              gst_object_unref(old);
            }
          }
          gst_bin_add(GST_BIN(bin), replacement);
          GstPad* input = gst_element_get_static_pad(replacement, "sink");
          if (gst_pad_link(pad, input) != GST_PAD_LINK_OK) qCDebug(lcEngine, "could not link the new audio output");
          gst_object_unref(input);
          gst_element_sync_state_with_parent(replacement);
          gst_object_unref(bin);
        }
        if (owner) gst_object_unref(owner);
        return GST_PAD_PROBE_REMOVE;
      },
      gst_object_ref_sink(sink), gst_object_unref);
}

}  // namespace lumacast::audio_output
