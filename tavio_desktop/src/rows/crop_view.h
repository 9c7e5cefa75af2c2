// The output crop as the three numbers the image panel shows: zoom and a pan on each axis. Plain
// values; any thread.
#pragma once

#include "tavio_native/output_settings.h"

namespace tavio::app {

struct CropView {
  double zoom = 1;
  double panX = 0;  // -1 left edge, 0 centre, 1 right edge
  double panY = 0;  // -1 top edge, 0 centre, 1 bottom edge

  bool operator==(const CropView&) const = default;
};

// zoom = 1 / w; each pan is its offset over the free margin (1 - w) / 2, minus 1, and 0 when there
// is no margin. Both pans use w: crops built from a zoom are square in normalised units.
CropView cropView(const NormRect& crop);
// The crop for a view (NormRect::zoom, which clamps).
NormRect cropOf(const CropView& view);
// Panning means something only once the picture is zoomed in beyond 1.01.
bool panEnabled(double zoom);

}  // namespace tavio::app
