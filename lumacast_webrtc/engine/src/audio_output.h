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
// A sink for the device with this id, else the first device, else a fake sink.
GstElement* makeSink(const std::string& deviceId);

}  // namespace lumacast::audio_output
