// Reaches into the pipeline where its public surface cannot: for the benchmark, the worker's steps
// run by hand once the worker thread has been stopped.
#pragma once

#include "pipeline.h"

namespace tavio {

struct PipelineProbe {
  // After this the caller is the only thread running the steps below.
  static void StopWorker(Pipeline& pipeline) { pipeline.StopWorker(); }

  static void ProcessAndEmit(Pipeline& pipeline, const Image& frame, const PipelineConfig& config,
                             uint64_t config_version) {
    if (pipeline.color_version_ != config_version) {
      pipeline.color_.Configure(config.adjust);
      pipeline.color_version_ = config_version;
    }
    pipeline.Render(frame, 0, config);
  }

  static const Image& BackgroundFor(Pipeline& pipeline, const PipelineConfig& config) {
    return pipeline.BackgroundFor(config);
  }
};

}  // namespace tavio
