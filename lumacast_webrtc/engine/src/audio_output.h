// Audio output devices as GStreamer's device monitor sees them (PulseAudio or PipeWire sinks),
// and the sink element received audio plays on. Without a sound server there are no devices
// and audio goes to a fake sink, so video is never held up by it.
#pragma once

#include <gst/gst.h>

#include <string>
#include <vector>

#include "lumacast_engine/gst_engine.h"

namespace lumacast::audio_output {

std::vector<MediaDeviceInfo> enumerate();
// A sink for the device with this id; for an empty or unknown id, one that follows the sound
// server's default output; without a sound server, a fake sink.
GstElement* makeSink(const std::string& deviceId);
// Replaces the sink `source` (a playing element's source pad) feeds with `sink`, once no buffer
// is on its way through the pad. Takes `sink`; drops it when `source`'s element has left its bin.
void replaceSink(GstPad* source, GstElement* sink);

}  // namespace lumacast::audio_output
