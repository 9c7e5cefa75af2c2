/*
 * Pulls a picture towards another in proportion to a mask and an overall amount, changing B, G and
 * R only. Both entry points turn the amount into a factor of 0..256, prepare the mask sampling
 * once before the workers start, and then have each row's mask samples turned into per-byte
 * amounts for BlendRow. They differ in the source row: one reads it from a full-size image, the
 * other enlarges a small image row by row into a buffer of the thread's own.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "mask_pass.h"
#include "mask_sampling.h"
#include "scaled_rows.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// amount[i] is the pixel's blend amount for B, G and R and 0 for alpha, so that every byte takes
// the same (destination * (255 - a) + a * source) / 255 and alpha comes out unchanged: one plain
// loop over the row's bytes the vectoriser widens.
TAVIO_VECTOR_CLONES
void BlendRow(const uint8_t* src, const uint8_t* amount, uint8_t* px, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    const uint16_t a = amount[i];
    // The two products add up to at most 255 * 255 = 65025, which fits 16 bits. The division
    // truncates: 200 towards 100 with a = 128 gives 38200 / 255 = 149.
    px[i] = static_cast<uint8_t>(static_cast<uint16_t>(px[i] * (255 - a) + a * src[i]) / 255);
  }
}

}  // namespace

void BlendMasked(const Image& source, const Gray& mask, float amount, Image& destination) {
  // Written as !(amount > 0) so that NaN is turned away too, before the integer conversion.
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty() || !(amount > 0)) return;
  if (source.width != destination.width || source.height != destination.height || destination.pixels.empty()) {
    return;
  }
  const uint32_t k = static_cast<uint32_t>(std::trunc(std::min(amount, 1.0f) * 256));
  const MaskPass& pass = PrepareMaskPass(mask, destination.width, destination.height);
  const MaskColumns& columns = pass.columns;
  const std::vector<MaskTap>& rows = pass.rows;
  const std::vector<uint8_t>& kinds = pass.kinds;
  ParallelFor(destination.height, [&](int begin, int end) {
    thread_local std::vector<uint32_t> amounts;
    thread_local MaskRowCache mask_rows;
    // The cache lives as long as its thread, so rows kept from an earlier mask must be dropped
    // first.
    mask_rows.Reset();
    amounts.resize(static_cast<size_t>(destination.width));
    for (int y = begin; y < end; ++y) {
      // A clear mask leaves the row as it is.
      if (KindBetween(kinds, rows[static_cast<size_t>(y)]) == kClearMaskRow) continue;
      // Amount 0 on alpha keeps it.
      SampleMaskRow(mask, rows[static_cast<size_t>(y)], columns, k, 0, mask_rows, amounts.data());
      // Each 32-bit amount is read as four bytes that line up with the pixel's B, G, R and A.
      BlendRow(source.row(y), reinterpret_cast<const uint8_t*>(amounts.data()), destination.row(y),
               destination.width * 4);
    }
  });
}

void BlendMaskedEnlarged(const Image& small, const Gray& mask, float amount, Image& destination) {
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty() || !(amount > 0)) return;
  if (small.width <= 0 || small.height <= 0 || destination.pixels.empty()) return;
  const uint32_t k = static_cast<uint32_t>(std::trunc(std::min(amount, 1.0f) * 256));
  const EnlargedMaskPass& pass = PrepareEnlargedMaskPass(small, mask, destination.width, destination.height);
  const MaskColumns& columns = pass.columns;
  const std::vector<MaskTap>& rows = pass.rows;
  const ScaledRows& scaled = pass.scaled;
  const std::vector<uint8_t>& kinds = pass.kinds;
  ParallelFor(destination.height, [&](int begin, int end) {
    thread_local std::vector<uint32_t> amounts;
    thread_local MaskRowCache mask_rows;
    thread_local std::vector<uint8_t> source;
    thread_local ScaledRowCache cache;
    mask_rows.Reset();
    amounts.resize(static_cast<size_t>(destination.width));
    source.resize(static_cast<size_t>(destination.width) * 4);
    cache.Reset();
    for (int y = begin; y < end; ++y) {
      // Tested before ScaledRow, so a clear row costs no enlargement either.
      if (KindBetween(kinds, rows[static_cast<size_t>(y)]) == kClearMaskRow) continue;
      ScaledRow(scaled, y, cache, source.data());
      SampleMaskRow(mask, rows[static_cast<size_t>(y)], columns, k, 0, mask_rows, amounts.data());
      BlendRow(source.data(), reinterpret_cast<const uint8_t*>(amounts.data()), destination.row(y),
               destination.width * 4);
    }
  });
}

}  // namespace tavio
