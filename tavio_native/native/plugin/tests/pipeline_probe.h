// Reaches into the pipeline where its public surface cannot: for the benchmark and the fuzz target,
// the worker's steps run by hand once the worker thread has been stopped.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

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
    // Every step, as for a frame that is not known to be opaque.
    pipeline.Process(frame, 0, config);
    pipeline.ComposePip(config);
    pipeline.EmitOutput();
  }

  // The worker's render step, run by hand on the active source's latest frame (whatever its
  // sequence) with the current configuration; false when that source has no frame.
  static bool RenderActive(Pipeline& pipeline) {
    const PipelineConfig config = pipeline.config();
    const uint64_t version = pipeline.config_version();
    if (pipeline.color_version_ != version) {
      pipeline.color_.Configure(config.adjust);
      pipeline.color_version_ = version;
    }
    const std::shared_ptr<Source> source = pipeline.FindSource(pipeline.active_source());
    uint64_t no_sequence = 0;
    if (!source || !Pipeline::TakeFrame(*source, no_sequence, pipeline.taken_)) return false;
    pipeline.Render(pipeline.taken_, config);
    return true;
  }

  // Installs a stand-in segmenter, as LoadSegmenter installs a loaded one.
  static void InstallSegmenter(Pipeline& pipeline, std::unique_ptr<Segmenter> segmenter) {
    std::lock_guard guard(pipeline.segmenter_lock_);
    std::swap(pipeline.segmenter_, segmenter);
  }

  static const Image& BackgroundFor(Pipeline& pipeline, const PipelineConfig& config) {
    return pipeline.BackgroundFor(config);
  }
};

}  // namespace tavio
