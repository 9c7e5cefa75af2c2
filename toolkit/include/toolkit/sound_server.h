// Whether a PulseAudio-speaking sound server (PulseAudio, or PipeWire through pipewire-pulse)
// answers on its socket. Any thread.
#pragma once

namespace toolkit {

// GStreamer's PulseAudio device provider leaks its main loop and context (a pipe and a memfd)
// each time it finds no server, so it is asked only when this is true. PULSE_SERVER, when set,
// counts as reachable: the server named there is the client library's business.
bool soundServerReachable();

}  // namespace toolkit
