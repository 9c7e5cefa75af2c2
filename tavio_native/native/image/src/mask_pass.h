#pragma once

#include <cstdint>
#include <vector>

#include "mask_sampling.h"
#include "scaled_rows.h"
#include "tavio/image/image.h"

namespace tavio {

// What the masked composites and blends work out once per call before their workers start: the
// mask's taps at the image's size and which mask rows are all clear or all full. Made on the
// calling thread, which keeps one and reuses its storage from call to call; the workers only read
// it.
struct MaskPass {
  MaskColumns columns;
  std::vector<MaskTap> rows;
  std::vector<uint8_t> kinds;
};

// The same, with the enlargement of a small picture to the image's size.
struct EnlargedMaskPass : MaskPass {
  ScaledRows scaled;
};

inline void PrepareMaskTables(const Gray& mask, int32_t width, int32_t height, MaskPass& pass) {
  MaskColumnTaps(mask.width, width, pass.columns);
  MaskTaps(mask.height, height, pass.rows);
  ClassifyMaskRows(mask, pass.kinds);
}

inline const MaskPass& PrepareMaskPass(const Gray& mask, int32_t width, int32_t height) {
  thread_local MaskPass pass;
  PrepareMaskTables(mask, width, height, pass);
  return pass;
}

inline const EnlargedMaskPass& PrepareEnlargedMaskPass(const Image& small, const Gray& mask, int32_t width,
                                                       int32_t height) {
  thread_local EnlargedMaskPass pass;
  PrepareMaskTables(mask, width, height, pass);
  PrepareScaledRows(small, width, height, pass.scaled);
  return pass;
}

}  // namespace tavio
