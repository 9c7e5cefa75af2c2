/* toolkit: the frame tap between the WebRTC engine and the native plug-in (plain C).
 * The engine exports TavioSetFrameSink; the plug-in looks it up at run time by name and installs
 * one sink per video renderer (texture id). A null sink with a null context removes it.
 * A sink receives every decoded frame of that renderer: `height` rows of `bytesPerRow` bytes,
 * each holding `width` pixels in the byte order B, G, R, A, and the clockwise rotation in degrees
 * (0, 90, 180, 270) that shows the frame upright. The pixels are valid only during the call. */
#ifndef TOOLKIT_FRAME_TAP_H
#define TOOLKIT_FRAME_TAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*FrameSinkFn)(void* context, int64_t textureId, const uint8_t* pixels, int32_t width,
                            int32_t height, int32_t bytesPerRow, int32_t rotation);

void TavioSetFrameSink(int64_t textureId, FrameSinkFn sink, void* context);

/* The type of TavioSetFrameSink, for lookups by name. */
typedef void (*TavioSetFrameSinkFn)(int64_t textureId, FrameSinkFn sink, void* context);

#ifdef __cplusplus
}
#endif

#endif
