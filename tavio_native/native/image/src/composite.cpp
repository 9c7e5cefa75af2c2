#include <cstring>
#include <vector>

#include "mask_pass.h"
#include "mask_sampling.h"
#include "scaled_rows.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

// keep[i] is the mask value for B, G and R and 255 for alpha, so that every byte takes the same
// (keep * image + (255 - keep) * background) / 255 and alpha comes out unchanged: one plain loop
// over the row's bytes the vectoriser widens.
TAVIO_VECTOR_CLONES
void CompositeRow(const uint8_t* bg, const uint8_t* keep, uint8_t* px, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    const uint16_t k = keep[i];
    px[i] = static_cast<uint8_t>(static_cast<uint16_t>(k * px[i] + (255 - k) * bg[i]) / 255);
  }
}

// A row under a clear mask: the background's B, G and R, the image's alpha, as CompositeRow gives
// for keep 0.
TAVIO_VECTOR_CLONES
void TakeBackgroundRow(const uint8_t* bg, uint8_t* px, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    uint32_t b, p;
    std::memcpy(&b, bg + static_cast<size_t>(x) * 4, 4);
    std::memcpy(&p, px + static_cast<size_t>(x) * 4, 4);
    p = (b & 0x00ffffffu) | (p & 0xff000000u);
    std::memcpy(px + static_cast<size_t>(x) * 4, &p, 4);
  }
}

}  // namespace

void Composite(const Image& background, const Gray& mask, Image& image) {
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty()) return;
  if (background.width != image.width || background.height != image.height || image.pixels.empty()) return;
  const MaskPass& pass = PrepareMaskPass(mask, image.width, image.height);
  const MaskColumns& columns = pass.columns;
  const std::vector<MaskTap>& rows = pass.rows;
  const std::vector<uint8_t>& kinds = pass.kinds;
  ParallelFor(image.height, [&](int begin, int end) {
    thread_local std::vector<uint32_t> keep;
    thread_local MaskRowCache mask_rows;
    mask_rows.Reset();
    keep.resize(static_cast<size_t>(image.width));
    for (int y = begin; y < end; ++y) {
      // A full mask keeps the row as it is.
      const uint8_t kind = KindBetween(kinds, rows[static_cast<size_t>(y)]);
      if (kind == kFullMaskRow) continue;
      if (kind == kClearMaskRow) {
        TakeBackgroundRow(background.row(y), image.row(y), image.width);
        continue;
      }
      // Weight 255 on alpha keeps it.
      SampleMaskRow(mask, rows[static_cast<size_t>(y)], columns, 256, 0xff000000u, mask_rows, keep.data());
      CompositeRow(background.row(y), reinterpret_cast<const uint8_t*>(keep.data()), image.row(y), image.width * 4);
    }
  });
}

void CompositeEnlarged(const Image& small, const Gray& mask, Image& image) {
  if (mask.width <= 0 || mask.height <= 0 || mask.pixels.empty()) return;
  if (small.width <= 0 || small.height <= 0 || image.pixels.empty()) return;
  const EnlargedMaskPass& pass = PrepareEnlargedMaskPass(small, mask, image.width, image.height);
  const MaskColumns& columns = pass.columns;
  const std::vector<MaskTap>& rows = pass.rows;
  const ScaledRows& scaled = pass.scaled;
  const std::vector<uint8_t>& kinds = pass.kinds;
  ParallelFor(image.height, [&](int begin, int end) {
    thread_local std::vector<uint32_t> keep;
    thread_local MaskRowCache mask_rows;
    thread_local std::vector<uint8_t> background;
    thread_local ScaledRowCache cache;
    mask_rows.Reset();
    keep.resize(static_cast<size_t>(image.width));
    background.resize(static_cast<size_t>(image.width) * 4);
    cache.Reset();
    for (int y = begin; y < end; ++y) {
      const uint8_t kind = KindBetween(kinds, rows[static_cast<size_t>(y)]);
      if (kind == kFullMaskRow) continue;
      ScaledRow(scaled, y, cache, background.data());
      if (kind == kClearMaskRow) {
        TakeBackgroundRow(background.data(), image.row(y), image.width);
        continue;
      }
      SampleMaskRow(mask, rows[static_cast<size_t>(y)], columns, 256, 0xff000000u, mask_rows, keep.data());
      CompositeRow(background.data(), reinterpret_cast<const uint8_t*>(keep.data()), image.row(y), image.width * 4);
    }
  });
}

}  // namespace tavio
