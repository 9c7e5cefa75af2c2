// Click to focus: where a click on the shown picture lands on the phone's sensor, as a point in
// normalised (0..1) frame coordinates, and the control patch that asks the phone to focus and
// expose there. Plain functions on values; any thread.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/caps.h"
#include "tavio_native/output_settings.h"

namespace tavio::app {

struct PicturePoint {
  double x = 0, y = 0;

  bool operator==(const PicturePoint&) const = default;
};

struct PictureSize {
  double width = 0, height = 0;
};

// The click at `click` inside a picture of `size`, mirrored and flipped back as the output shows
// it, then mapped into the output's crop rectangle.
PicturePoint sensorPointForClick(PicturePoint click, PictureSize size, bool mirror, bool flip, const NormRect& crop);

// {"focusPoint": [x, y], "focusMode": "auto"} when the phone offers a focus point, with
// "exposurePoint" when it offers an exposure point; nothing when it offers neither.
std::optional<nlohmann::ordered_json> focusPatch(const lumacast::DeviceCaps& caps, PicturePoint sensorPoint);

}  // namespace tavio::app
