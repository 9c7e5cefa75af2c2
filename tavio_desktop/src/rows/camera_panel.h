// The camera panel's rows: the connected phones (each with its link and round trip, the active one
// marked, a button to disconnect it), the picture-in-picture source with two or more phones, and
// the active phone's PhoneControls. Plain values and functions; any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/caps.h"
#include "lumacast_protocol/messages.h"
#include "lumacast_ui/tavio_strings.h"
#include "rows/panel_rows.h"

namespace tavio::app {

// One connected phone, as copied from its slot.
struct PanelPhone {
  int slot = 0;
  QString name;
  lumacast::SenderPlatform platform = lumacast::SenderPlatform::other;
  lumacast::LinkTransport transport = lumacast::LinkTransport::unknown;
  std::optional<double> roundTripMs;
  bool active = false;
  bool rendererReady = false;
  std::optional<std::int64_t> textureId;
};

// The active phone's camera as last known.
struct PanelCamera {
  lumacast::DeviceCaps caps;
  lumacast::CameraSettings settings;
};

struct CameraPanelInput {
  std::vector<PanelPhone> phones;  // in slot order
  std::int64_t pipSource = -1;     // the requested output's; -1 for none
  std::optional<PanelCamera> activeCamera;
};

// "Devices", "Picture in picture" with more than one phone, then PhoneControls for the active
// phone. Phone rows activate phoneRowId and their button disconnectId; the picture-in-picture
// drop-down has the id "pipSource" and texture ids (as numbers) for values.
std::vector<PanelSection> cameraPanelSections(const lumacast::TavioStrings& strings, const CameraPanelInput& input);

// "Wi‑Fi · 42 ms", "USB · – ms · Active source".
QString phoneRowSubtitle(const lumacast::TavioStrings& strings, const PanelPhone& phone);

// -1 → "None", then every phone but the active one whose renderer is ready and has a texture:
// its texture id → its name.
std::vector<PanelOption> pipOptions(const lumacast::TavioStrings& strings, const std::vector<PanelPhone>& phones);

// Row ids of a phone's row and of its disconnect button, and the reverse.
QString phoneRowId(int slot);
QString disconnectId(int slot);
enum class PhoneRowAction { makeActive, disconnect };
struct PhoneRowTarget {
  PhoneRowAction action = PhoneRowAction::makeActive;
  int slot = 0;

  bool operator==(const PhoneRowTarget&) const = default;
};
std::optional<PhoneRowTarget> phoneRowTarget(const QString& id);

}  // namespace tavio::app
