// Merges a "configure" map into the pipeline configuration. Every key is optional; a key that is
// absent, null or of the wrong type leaves its field unchanged.
#pragma once

#include "pipeline_config.h"
#include "toolkit/value.h"

namespace tavio {

void MergeConfigureMap(const toolkit::Map& map, PipelineConfig& config);

}  // namespace tavio
