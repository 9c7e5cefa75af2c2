/* toolkit: the frame tap between the WebRTC engine and the native plug-in (plain C).
 * The engine exports TavioSetFrameSink; the plug-in looks it up at run time by name and installs
 * one sink per video renderer (texture id). A null sink with a null context removes it.
 * A sink receives every decoded frame of that renderer: `height` rows of `bytesPerRow` bytes,
 * each holding `width` pixels in the byte order B, G, R, A, and the clockwise rotation in degrees
 * (0, 90, 180, 270) that shows the frame upright. The pixels are valid only during the call.
 *
 * A sink that keeps frames may also install a target through TavioSetFrameTarget (optional: the
 * plug-in looks it up by name too; without it the sink copies every frame). Before a
 * frame the engine asks the target for memory of `width` x `height` pixels; when it gives some
 * (returning its start and setting *bytesPerRow, at least width * 4), the engine writes the frame
 * into it and calls the sink with that same pointer, which then owns the pixels and need not copy
 * them. A frame written into a target is opaque: every alpha byte is 255. Target and sink are
 * called on the same thread, the target right before the sink; when the target returns null the
 * sink gets the engine's own memory, valid during the call, as above. */
#ifndef TOOLKIT_FRAME_TAP_H
#define TOOLKIT_FRAME_TAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*FrameSinkFn)(void* context, int64_t textureId, const uint8_t* pixels, int32_t width,
                            int32_t height, int32_t bytesPerRow, int32_t rotation);

void TavioSetFrameSink(int64_t textureId, FrameSinkFn sink, void* context);

typedef uint8_t* (*FrameTargetFn)(void* context, int64_t textureId, int32_t width, int32_t height,
                                  int32_t* bytesPerRow);

/* A null target with a null context removes it; removing the sink leaves the target. */
void TavioSetFrameTarget(int64_t textureId, FrameTargetFn target, void* context);

/* The types of TavioSetFrameSink and TavioSetFrameTarget, for lookups by name. */
typedef void (*TavioSetFrameSinkFn)(int64_t textureId, FrameSinkFn sink, void* context);
typedef void (*TavioSetFrameTargetFn)(int64_t textureId, FrameTargetFn target, void* context);

#ifdef __cplusplus
}
#endif

#endif
