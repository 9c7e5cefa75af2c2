#pragma once

#include <cstdint>

#include "tavio/image/image.h"

namespace tavio {

// Background effects, chroma key, beautify and auto-framing. In every mask 255 keeps the
// foreground and 0 shows the background. All run on the pipeline thread; the per-pixel loops
// split rows (or columns) over the work pool, MaskBounds and UpdateAutoFrame run on the caller.

// The key of ChromaKeyMask: its colour, the chroma distance below which a pixel is keyed out
// (threshold), the width of the soft edge above it (smoothness), and how strongly the key
// colour's cast is taken off what is kept (spill, 0..1).
struct ChromaKey {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  float threshold = 0;
  float smoothness = 0;
  float spill = 0;
};

// Blurred copy of `src` into `dst` (the source size): block average down by `factor`, two box
// blurs of `radius` there, bilinear enlargement. `small` and `tmp` are scratch images. The cost
// grows with the radius up to 12 (windows summed directly), not beyond.
void FastBlur(const Image& src, int32_t factor, int32_t radius, Image& small, Image& tmp, Image& dst);

// FastBlur without its enlargement: the blurred picture at 1 / factor of the size (at least
// 1 x 1) in `small`, for CompositeEnlarged and BlendMaskedEnlarged to enlarge row by row.
void BlurSmall(const Image& src, int32_t factor, int32_t radius, Image& small, Image& tmp);

// Key mask at the image size by chroma distance from the key colour with a smoothstep edge; a
// green or blue key also takes its spill off the kept pixels of `image`.
void ChromaKeyMask(Image& image, const ChromaKey& key, Gray& mask);

// Skin likelihood from Cb and Cr, at a quarter of the image size.
void SkinMask(const Image& image, Gray& mask);

// Where the mask (any size, enlarged bilinearly on the fly) is low, `image` takes `background`;
// nothing for an empty mask or a background of another size. Alpha is kept.
void Composite(const Image& background, const Gray& mask, Image& image);

// Composite over `small` enlarged bilinearly to the image's size as FastBlur enlarges it, a row
// at a time: the same bytes without the full-size background. Nothing for an empty mask or `small`.
void CompositeEnlarged(const Image& small, const Gray& mask, Image& image);

// Blends `destination` towards `source` by amount (0..1) times the mask (enlarged on the fly);
// nothing for an empty mask, amount <= 0 or images of different sizes. Alpha is kept.
void BlendMasked(const Image& source, const Gray& mask, float amount, Image& destination);

// BlendMasked towards `small` enlarged as in CompositeEnlarged; the same bytes as BlendMasked
// from FastBlur's picture.
void BlendMaskedEnlarged(const Image& small, const Gray& mask, float amount, Image& destination);

// The normalised bounding box of mask values >= threshold; false (rect unchanged) when there are
// none or the mask is empty.
bool MaskBounds(const Gray& mask, uint8_t threshold, NormRect& rect);

// One frame of auto-framing: the crop that frames the person of `person` (a mask of the frame)
// with margin `padding` at the output's aspect, head room above, then `rect` moves 6 % of the
// way there. A mask without a person leaves `rect` as it is.
void UpdateAutoFrame(const Gray& person, float padding, int32_t out_width, int32_t out_height,
                     int32_t frame_width, int32_t frame_height, NormRect& rect);

}  // namespace tavio
