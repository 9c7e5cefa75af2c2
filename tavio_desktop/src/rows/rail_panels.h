// The settings panels in the rail's order, top to bottom: each one's key (also the key of its
// label) and its icon. The rail and the panel shortcuts (Ctrl+1 the first) both follow it.
// Plain constants; any thread.
#pragma once

#include <array>

namespace tavio::app {

struct RailPanel {
  const char* key;
  const char* icon;
};

inline constexpr std::array<RailPanel, 6> kRailPanels{{
    {"camera", "camera"},
    {"image", "sliders"},
    {"effects", "sparkles"},
    {"audio", "mic"},
    {"connection", "wifi"},
    {"general", "gear"},
}};

}  // namespace tavio::app
