// Where a recording's sound comes from: the monitor of an output of the sound server (PulseAudio,
// or PipeWire through pipewire-pulse), named as pulsesrc's "device" takes it. Called on the main
// thread when a recording starts; GStreamer must be initialised.
#pragma once

#include <string>

namespace tavio {

// The monitor of the output whose sound-server name is `sink` (what the app plays the phone's
// sound on), else, when `sink` is empty or names no output, the default output's monitor; never a
// capture device, however it is described. Empty when no sound server answers.
std::string RecordingAudioSource(const std::string& sink);

}  // namespace tavio
