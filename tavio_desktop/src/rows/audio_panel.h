// The audio panel's rows: the shown phone's microphone (muted, stereo, sample rate) and whether
// its sound plays here, then the output device the phones' sound plays on, with the way to the
// "Tavio Microphone" that lets other applications hear the phone. Plain values; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumacast_engine/peer_connection.h"
#include "lumacast_protocol/camera_settings.h"
#include "lumacast_ui/tavio_strings.h"
#include "rows/panel_rows.h"

namespace tavio::app {

// What the panel reads of the active phone.
struct AudioPanelPhone {
  lumacast::CameraSettings settings;
  bool stereoMic = false;   // the phone offers a stereo microphone
  bool audioMuted = false;  // its sound is silenced here
};

struct AudioPanelInput {
  std::optional<AudioPanelPhone> phone;  // none while no phone is active
  std::vector<lumacast::MediaDeviceInfo> outputs;
  std::optional<std::string> outputId;
  std::optional<lumacast::MediaDeviceInfo> virtualMicrophone;  // the controller's vbCable
};

// Row ids, for the model's set() and activate().
namespace audio_row {
inline constexpr char micMuted[] = "micMuted";
inline constexpr char stereo[] = "stereo";
inline constexpr char sampleRate[] = "sampleRate";
inline constexpr char monitorAudio[] = "monitorAudio";
inline constexpr char micOutput[] = "micOutput";
inline constexpr char micOutputHint[] = "micOutputHint";
inline constexpr char useMicrophone[] = "useMicrophone";
inline constexpr char createMicrophone[] = "createMicrophone";
inline constexpr char refresh[] = "refresh";
}  // namespace audio_row

// "System default" keyed by the empty text, then one option per output keyed by its device id
// and labelled with its shortened label.
std::vector<PanelOption> audioOutputOptions(const lumacast::TavioStrings& strings,
                                            const std::vector<lumacast::MediaDeviceInfo>& outputs);

// The sample rates in hertz, labelled "16 kHz", "44.1 kHz", "48 kHz".
std::vector<PanelOption> sampleRateOptions();

std::vector<PanelSection> audioPanelSections(const lumacast::TavioStrings& strings, const AudioPanelInput& input);

}  // namespace tavio::app
