// When the output needs person segmentation: for auto-framing, and for a background effect unless
// the chroma key separates the person instead. Plain function; any thread.
#pragma once

#include "tavio_native/output_settings.h"

namespace tavio::app {

bool needsSegmentation(const OutputSettings& settings);

}  // namespace tavio::app
