#pragma once

#include "tavio/image/image.h"

namespace tavio {

// Mean luma (0..1) of a grid of about 48 samples along the shorter side; 0 for an empty image.
float MeanLuma(const Image& image);

// Lifts shadows with the curve 1 - (1 - v)^gain on B, G and R; nothing for gain <= 1.01.
void ApplyGain(Image& image, float gain);

// 4-neighbour sharpening of B, G and R, border pixels kept; `scratch` holds the unsharpened copy.
void Sharpen(Image& image, float amount, Image& scratch);

// Darkens towards the corners; the weight map is kept process-wide and rebuilt only when the
// size or the amount changes. Call from one thread only.
void Vignette(Image& image, float amount);

}  // namespace tavio
