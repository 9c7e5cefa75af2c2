// The texture through which the app shows the processed picture: the drawing thread copies the
// pipeline's latest preview frame out of it.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline.h"
#include "toolkit/texture_registry.h"

namespace tavio {

class TavioPreviewTexture : public toolkit::PixelProvider {
 public:
  // The pipeline is not owned and must outlive the texture's registration.
  explicit TavioPreviewTexture(const Pipeline& pipeline) : _pipeline(pipeline) {}

  // The whole preview frame, copied under the preview lock into a buffer from the pool; false
  // before the first frame or when the preview buffer is short of its stated size. The storage
  // the caller hands back is returned to the pool when it has the pool's size.
  bool copyPixels(toolkit::PixelBuffer& buffer) override;

  // The size the pool was made for; 0 x 0 before the first copy.
  int32_t pool_width() const { return _poolW; }
  int32_t pool_height() const { return _poolH; }

 private:
  // Two buffers cover the drawing side's one in use plus the one being filled.
  static constexpr size_t kPoolCapacity = 2;

  const Pipeline& _pipeline;
  std::vector<std::vector<uint8_t>> _pool;  // free BGRA buffers of _poolW x _poolH
  int32_t _poolW = 0;
  int32_t _poolH = 0;
};

}  // namespace tavio
