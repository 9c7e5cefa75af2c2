#pragma once

#include <cstdint>
#include <vector>

#include "tavio/image/image.h"

namespace tavio {

// Source position and 8-bit weight of one destination column or row of a bilinear scale.
struct ResampleTap {
  int32_t i0;
  int32_t i1;
  uint32_t w;  // weight of i1, 0..255
};

ResampleTap MakeResampleTap(int k, float s0, float size, int dsize, int limit);

// A whole image scaled bilinearly to another size, made one destination row at a time with the
// bytes Resample gives for the whole image: for passes that use a scaled picture row by row
// without keeping all of it. Prepared on the calling thread, then read by the workers.
struct ScaledRows {
  const Image* src = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<ResampleTap> columns;
  std::vector<uint16_t> weights;  // each column's weight, once for each byte of its pixel
};

void PrepareScaledRows(const Image& src, int32_t width, int32_t height, ScaledRows& rows);

// One worker's two latest source rows with their columns blended: neighbouring destination rows
// mostly read the same two. Reset before each range of rows, as its rows belong to one call.
struct ScaledRowCache {
  int32_t index[2] = {-1, -1};
  std::vector<uint16_t> wide[2];
  std::vector<uint8_t> left;
  std::vector<uint8_t> right;
  void Reset() { index[0] = index[1] = -1; }
};

// Destination row y, width * 4 bytes, into `out`.
void ScaledRow(const ScaledRows& rows, int32_t y, ScaledRowCache& cache, uint8_t* out);

}  // namespace tavio
