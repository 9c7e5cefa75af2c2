#pragma once

// Image operations of the native pipeline, no Qt: the frame and mask types (Image: B, G, R, A
// bytes; Gray: one byte a pixel), the row-parallel work pool (ParallelFor), geometry (Orient,
// ComputeMapping, CropScale, Resample, CropScaleGray, ScaleInto), overlay blending and R, G, B, A
// export (BlendRgba, ToRgba), colour work (Adjustments, ColorProcessor, MeanLuma, ApplyGain,
// Sharpen, Vignette), and background and keying (ChromaKey, FastBlur, BlurSmall, ChromaKeyMask,
// SkinMask, Composite, CompositeEnlarged, BlendMasked, BlendMaskedEnlarged, MaskBounds,
// UpdateAutoFrame). Pixel arithmetic is integer or fixed
// point; every operation writes into caller-owned buffers that keep their allocation from frame
// to frame.

#include "tavio/image/adjustments.h"
#include "tavio/image/color_processor.h"
#include "tavio/image/compose.h"
#include "tavio/image/effects.h"
#include "tavio/image/geometry.h"
#include "tavio/image/image.h"
#include "tavio/image/keying.h"
#include "tavio/image/parallel_for.h"
