/*
 * Maps a click back through the output's mirror, flip and crop to a point in the phone's frame,
 * and packs such a point into the JSON patch the phone receives.
 */
#include "rows/focus_click.h"

#include <algorithm>

namespace tavio::app {

namespace {

// An empty picture cannot be clicked; its origin keeps the result a number all the same.
double fraction(double position, double length) { return length > 0 ? std::clamp(position / length, 0.0, 1.0) : 0.0; }

}  // namespace

PicturePoint sensorPointForClick(PicturePoint click, PictureSize size, bool mirror, bool flip, const NormRect& crop) {
  double x = fraction(click.x, size.width);
  double y = fraction(click.y, size.height);
  // Undone before the crop: with crop.x 0.25 and crop.w 0.5, a mirrored click at 0.2 becomes 0.8
  // and lands at 0.25 + 0.4 = 0.65.
  if (mirror) x = 1 - x;
  if (flip) y = 1 - y;
  return {crop.x + x * crop.w, crop.y + y * crop.h};
}

std::optional<nlohmann::ordered_json> focusPatch(const lumacast::DeviceCaps& caps, PicturePoint sensorPoint) {
  if (!caps.focusPoint && !caps.exposurePoint) return std::nullopt;
  const auto point = nlohmann::ordered_json::array({sensorPoint.x, sensorPoint.y});
  auto patch = nlohmann::ordered_json::object();
  if (caps.focusPoint) {
    patch["focusPoint"] = point;
    patch["focusMode"] = "auto";
  }
  if (caps.exposurePoint) patch["exposurePoint"] = point;
  return patch;
}

}  // namespace tavio::app
