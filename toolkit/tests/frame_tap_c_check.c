/* Compiled as C99 so that the frame-tap header stays usable from C. */
#include "toolkit/frame_tap.h"

static void sink(void* context, int64_t textureId, const uint8_t* pixels, int32_t width, int32_t height,
                 int32_t bytesPerRow, int32_t rotation) {
  (void)context, (void)textureId, (void)pixels, (void)width, (void)height, (void)bytesPerRow, (void)rotation;
}

FrameSinkFn toolkit_frame_tap_c_check_sink(void) { return sink; }
TavioSetFrameSinkFn toolkit_frame_tap_c_check_setter(void) { return 0; }
