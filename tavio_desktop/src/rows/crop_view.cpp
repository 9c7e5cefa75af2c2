#include "rows/crop_view.h"

namespace tavio::app {

CropView cropView(const NormRect& crop) {
  CropView view;
  if (crop.w > 0) view.zoom = 1 / crop.w;
  const double margin = (1 - crop.w) / 2;
  if (margin > 0) {
    view.panX = crop.x / margin - 1;
    view.panY = crop.y / margin - 1;
  }
  return view;
}

NormRect cropOf(const CropView& view) { return NormRect::zoom(view.zoom, view.panX, view.panY); }

bool panEnabled(double zoom) {
  // A zoom read back as 1 / w carries rounding error: 1.01 may come back a hair above 1.01.
  constexpr double kEpsilon = 1e-9;
  return zoom > 1.01 + kEpsilon;
}

}  // namespace tavio::app
