// The "Tavio Microphone": a microphone other applications can pick, which hears whatever the
// receiver plays into its output of the same name. It is made of two modules of the sound server,
// loaded with pactl so that PulseAudio and PipeWire's pipewire-pulse serve it alike: a null sink
// (the audio output the user selects) and a source remapped from that sink's monitor, which
// applications list as an ordinary microphone rather than as a monitor.
// The modules belong to the sound server, not to Tavio: they stay until the server stops (the end
// of the login session), so an application recording from the microphone keeps its device when
// Tavio quits, and the next start finds them instead of adding more (or, when the user had chosen
// the microphone and the server has since restarted, makes them again). Main thread.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace tavio::app {

// The sink's name, which is the output's device id, and the source's name.
inline constexpr char kVirtualMicrophoneSink[] = "tavio_microphone";
inline constexpr char kVirtualMicrophoneSource[] = "tavio_microphone_source";
// The label both show, by which the output is found among the others.
inline constexpr char kVirtualMicrophoneLabel[] = "Tavio Microphone";

// Loads whichever of the two modules is missing. None when both are there afterwards, else what
// went wrong (the sound server's or pactl's message).
QCoro::Task<std::optional<QString>> ensureVirtualMicrophone();

}  // namespace tavio::app
