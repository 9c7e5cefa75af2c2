// Letterboxed scaling and the scaled-frame pool.
#include "pixel_transfer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace tavio::camera {
namespace {

// The rectangle arithmetic is checked first, because the scaling test then uses letterboxRect
// itself to tell picture from bars. The pool tests compare data addresses to see whether memory is
// reused, and hold a buffer beyond its pool's life.
TEST(Letterbox, KeepsThePictureWholeAndCentred) {
  struct Case {
    Size source, target;
    Rect expected;
  };
  // An odd remainder puts the smaller bar first: (1280 - 405) / 2 = 437.5 becomes 437. A source
  // without width gives the empty rectangle instead of a division by zero.
  const std::vector<Case> cases{
      {{1280, 720}, {1920, 1080}, {0, 0, 1920, 1080}},
      {{1280, 720}, {1280, 720}, {0, 0, 1280, 720}},
      {{640, 480}, {1280, 720}, {160, 0, 960, 720}},      // 640 * 720 / 480 = 960
      {{1920, 1080}, {640, 480}, {0, 60, 640, 360}},      // 1080 * 640 / 1920 = 360
      {{720, 1280}, {1280, 720}, {437, 0, 405, 720}},     // 720 * 720 / 1280 = 405
      {{854, 480}, {3840, 2160}, {0, 1, 3840, 2158}},     // 480 * 3840 / 854 = 2158.3
      {{0, 480}, {1280, 720}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(letterboxRect(c.source, c.target), c.expected) << c.source.width << "x" << c.source.height;
}

TEST(PixelTransfer, FillsTheBarsBlackAndScalesTheRest) {
  auto source = makePixelBuffer(400, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) std::memcpy(source->data + y * source->stride + x * 4, "\x10\x80\xf0\xff", 4);
  auto target = makePixelBuffer(640, 360);
  std::memset(target->data, 0x55, size_t(target->stride) * 360);  // stale content must not survive
  ASSERT_TRUE(PixelTransfer().transfer(*source, *target));
  // A square source becomes 360x360 at x = 140, so columns 140 to 499 are picture. It fills the
  // full height, which is why x alone decides below.
  Rect r = letterboxRect({400, 400}, {640, 360});
  const std::array<int, 4> colour{0x10, 0x80, 0xf0, 0xff}, black{0, 0, 0, 0xff};
  for (int y : {0, 180, 359})
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = target->data + y * target->stride + x * 4;
      bool inside = x >= r.x && x < r.x + r.width;
      for (int c = 0; c < 4; ++c) {
        if (inside)  // the filter may lose up to 2 levels
          ASSERT_NEAR(p[c], colour[size_t(c)], 2) << x << "," << y;
        else
          ASSERT_EQ(p[c], black[size_t(c)]) << x << "," << y;
      }
    }
}

TEST(PixelTransfer, RefusesEmptyOrForeignBuffers) {
  auto source = makePixelBuffer(8, 8);
  auto target = makePixelBuffer(8, 8);
  PixelBuffer empty;
  EXPECT_FALSE(PixelTransfer().transfer(empty, *target));
  // Size and memory stay valid, so the format alone must cause the refusal.
  source->pixelFormat = 0;
  EXPECT_FALSE(PixelTransfer().transfer(*source, *target));
}

TEST(PixelBufferPool, RecyclesReturnedBuffers) {
  PixelBufferPool pool({320, 180});
  const uint8_t* first;
  {
    auto a = pool.take();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 320);
    first = a->data;
  }
  // The first buffer went back when its last reference left the block above. This one is still
  // held when the next is taken, so the pool has to create a second.
  auto b = pool.take();
  EXPECT_EQ(b->data, first);
  auto c = pool.take();
  EXPECT_NE(c->data, first);
  EXPECT_EQ(pool.created(), 2u);
}

TEST(PixelBufferPool, ABufferOutlivesItsPool) {
  std::shared_ptr<PixelBuffer> kept;
  {
    PixelBufferPool pool({16, 16});
    // The pool is destroyed at the end of this block while the buffer is still referenced.
    kept = pool.take();
  }
  kept->data[0] = 1;  // still valid memory
  EXPECT_EQ(kept->data[0], 1);
}

}  // namespace
}  // namespace tavio::camera
