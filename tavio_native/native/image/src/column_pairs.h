#pragma once

#include <cstdint>

namespace tavio {

// The columns' half of a bilinear shrink, from one row of 16-bit sums of the two source rows'
// blend, each stored less 32768 (a signed lane): destination pixel k is
// (left * (256 - w) + right * w) >> 16 of the sums of source pixels i0 and i0 + 1, read from
// sums + offsets[k] (i0 * 4, non-negative), alpha 255. The row of sums has one spare pixel past
// its end for the last columns, whose weight there is 0. pair_weights holds (256 - w, w) four times for each column, the lane pairs of a
// multiply-add. Four columns at a time with SSE2, eight with AVX2 where the processor has it
// (picked at load time). Any thread.
void BlendColumnPairs(const int16_t* sums, const int32_t* offsets, const int16_t* pair_weights, int count,
                      uint8_t* out);

}  // namespace tavio
