#pragma once

#include <cstdint>
#include <vector>

#include "mask_sampling.h"
#include "scaled_rows.h"
#include "tavio/image/image.h"

namespace tavio {

// What CompositeEnlarged and BlendMaskedEnlarged work out once per call before their workers
// start: the mask's taps at the image's size, the small picture's enlargement and which mask rows
// are all clear or all full. Made on the calling thread, which keeps one and reuses its storage
// from call to call; the workers only read it.
struct EnlargedMaskPass {
  MaskColumns columns;
  std::vector<MaskTap> rows;
  ScaledRows scaled;
  std::vector<uint8_t> kinds;
};

inline const EnlargedMaskPass& PrepareEnlargedMaskPass(const Image& small, const Gray& mask, int32_t width,
                                                       int32_t height) {
  thread_local EnlargedMaskPass pass;
  MaskColumnTaps(mask.width, width, pass.columns);
  MaskTaps(mask.height, height, pass.rows);
  PrepareScaledRows(small, width, height, pass.scaled);
  ClassifyMaskRows(mask, pass.kinds);
  return pass;
}

}  // namespace tavio
