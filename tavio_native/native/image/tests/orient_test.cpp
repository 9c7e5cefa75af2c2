/*
 * Checks Orient, which turns, mirrors and flips a 4-byte-per-pixel image. The sources store each
 * pixel's own coordinates in its bytes, so comparing an output pixel with the expected tag shows
 * exactly which source pixel was read. One test runs a formula over rotations and both flags,
 * others pin corners by hand, and the last checks that the output buffer is reused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

// Source pixel (x, y) carries its own coordinates, so every output pixel says where it came from.
Px Tag(int x, int y) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 7 + y),
          static_cast<uint8_t>(200 + y)};
}

// A source with a row pitch wider than its pixels, padding bytes 0xEE.
std::vector<uint8_t> PaddedSource(int w, int h, int pitch) {
  // In these small sources no tag has 0xEE (238) as its x or y, so a pixel read from the row
  // padding fails the comparison.
  std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * h, 0xEE);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Px p = Tag(x, y);
      for (int c = 0; c < 4; ++c) bytes[static_cast<size_t>(y) * pitch + x * 4 + c] = p[c];
    }
  }
  return bytes;
}

// A requested rotation and the quarter turn it must act as: -90 and 270 are the same turn, 450
// wraps to 90, and 45, not a multiple of 90, acts as 0.
struct Case {
  int rotation;
  int effective;  // 0, 90, 180 or 270
};

TEST(OrientTest, RotationTableWithMirrorAndFlip) {
  constexpr int w = 5, h = 3, pitch = w * 4 + 12;
  const std::vector<uint8_t> src = PaddedSource(w, h, pitch);
  const Case cases[] = {{0, 0},    {90, 90},   {180, 180}, {270, 270}, {-90, 270},
                        {-270, 90}, {450, 90}, {45, 0},    {360, 0},   {-180, 180}};
  for (const Case& c : cases) {
    for (bool mirror : {false, true}) {
      for (bool flip : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "rotation " << c.rotation << " mirror " << mirror
                                          << " flip " << flip);
        Image out;
        Orient(src.data(), w, h, pitch, c.rotation, mirror, flip, out);
        const bool swap = c.effective == 90 || c.effective == 270;
        const int W = swap ? h : w, H = swap ? w : h;
        ASSERT_EQ(out.width, W);
        ASSERT_EQ(out.height, H);
        // The output rows are packed, without the padding of the source.
        ASSERT_EQ(out.pixels.size(), static_cast<size_t>(W * H * 4));
        for (int i = 0; i < H; ++i) {
          for (int j = 0; j < W; ++j) {
            // Works backwards from output to source. Flip and mirror apply to the turned picture,
            // so they are undone first, using the output size, and the rotation after that. For 90
            // degrees on 5 x 3, output (0, 0) reads row 3 - 1 - 0 = 2, column 0; with mirror jm is
            // 2 and it reads row 0.
            const int y = flip ? H - 1 - i : i;
            const int jm = mirror ? W - 1 - j : j;
            int col = jm, row = y;
            if (c.effective == 90) col = y, row = h - 1 - jm;
            if (c.effective == 180) col = w - 1 - jm, row = h - 1 - y;
            if (c.effective == 270) col = w - 1 - y, row = jm;
            ASSERT_EQ(At(out, j, i), Tag(col, row)) << "output " << j << "," << i;
          }
        }
      }
    }
  }
}

TEST(OrientTest, QuarterTurnIsClockwise) {
  constexpr int w = 4, h = 2;
  const std::vector<uint8_t> src = PaddedSource(w, h, w * 4);
  Image out;
  Orient(src.data(), w, h, w * 4, 90, false, false, out);
  // Clockwise: the bottom-left source pixel comes to the top-left, the top-left to the top-right.
  EXPECT_EQ(At(out, 0, 0), Tag(0, h - 1));
  EXPECT_EQ(At(out, out.width - 1, 0), Tag(0, 0));
  Orient(src.data(), w, h, w * 4, 270, false, false, out);
  EXPECT_EQ(At(out, 0, 0), Tag(w - 1, 0));
}

TEST(OrientTest, HdFrameTurnedWithMirrorStartsAtSourceOrigin) {
  // Coordinates up to 1279 do not fit a byte, so each is split into a low and a high byte to keep
  // the pixels distinct.
  const Image src = testing::MakeImage(1280, 720, [](int x, int y) {
    return Px{static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
              static_cast<uint8_t>(y >> 8)};
  });
  Image out;
  Orient(src.pixels.data(), 1280, 720, 1280 * 4, 90, true, false, out);
  EXPECT_EQ(out.width, 720);
  EXPECT_EQ(out.height, 1280);
  // A clockwise turn followed by a mirror swaps the axes: output (j, i) is source (i, j), so the
  // origin stays where it is.
  EXPECT_EQ(At(out, 0, 0), At(src, 0, 0));
  EXPECT_EQ(At(out, 719, 1279), At(src, 1279, 719));
  EXPECT_EQ(At(out, 719, 0), At(src, 0, 719));
  // -90 and 270 agree on every byte.
  Image a, b;
  Orient(src.pixels.data(), 1280, 720, 1280 * 4, -90, false, true, a);
  Orient(src.pixels.data(), 1280, 720, 1280 * 4, 270, false, true, b);
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST(OrientTest, OutputKeepsItsAllocation) {
  const std::vector<uint8_t> src = PaddedSource(8, 4, 32);
  Image out;
  Orient(src.data(), 8, 4, 32, 0, false, false, out);
  // 8 x 4 and 4 x 8 both need 128 bytes, so the second call has no reason to allocate and the
  // pointer must not change.
  const uint8_t* before = out.pixels.data();
  Orient(src.data(), 8, 4, 32, 90, false, false, out);
  EXPECT_EQ(out.pixels.data(), before);
  EXPECT_EQ(out.width, 4);
}

}  // namespace
}  // namespace tavio
