// Where a recording's sound comes from: a capture source of the sound server (PulseAudio, or
// PipeWire through pipewire-pulse), named as pulsesrc's "device" takes it. Called on the main
// thread when a recording starts; GStreamer must be initialised.
#pragma once

#include <string>

namespace tavio {

// The first capture source whose description contains `wanted` (ignoring case), else the monitor
// of the default output (what the app plays the phone's sound on); empty when no sound server
// answers.
std::string RecordingAudioSource(const std::string& wanted);

}  // namespace tavio
