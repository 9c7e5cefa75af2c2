// The texture through which the app shows the processed picture: the drawing thread copies the
// pipeline's latest preview frame out of it.
#pragma once

#include "pipeline.h"
#include "toolkit/texture_registry.h"

namespace tavio {

class TavioPreviewTexture : public toolkit::PixelProvider {
 public:
  // The pipeline is not owned and must outlive the texture's registration.
  explicit TavioPreviewTexture(const Pipeline& pipeline) : _pipeline(pipeline) {}

  // The whole preview frame, or false before the first one (or when its buffer is short of its
  // stated size). The buffer's storage is reused while the size stays.
  bool copyPixels(toolkit::PixelBuffer& buffer) override;

 private:
  const Pipeline& _pipeline;
};

}  // namespace tavio
