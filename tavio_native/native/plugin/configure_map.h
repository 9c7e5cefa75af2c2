// Merges a "configure" map into the pipeline configuration. Every key is optional; a key that is
// absent, null, NaN or of the wrong type leaves its field unchanged. Numbers are held to what the
// pipeline can take: the output size to kMaxOutputSide and kMaxOutputPixels, rotations to quarter
// turns, rectangles to 0..1, adjustments and effect strengths to the ranges the app offers.
#pragma once

#include "pipeline_config.h"
#include "toolkit/value.h"

namespace tavio {

void MergeConfigureMap(const toolkit::Map& map, PipelineConfig& config);
// The map that merges into exactly this configuration: every key, in the form the app sends it.
// Both follow one field list, so a test can hold the app's map against the native reading.
toolkit::Map ConfigureMapOf(const PipelineConfig& config);

}  // namespace tavio
