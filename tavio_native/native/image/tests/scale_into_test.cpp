#include <gtest/gtest.h>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

const Px kMarker{1, 2, 3, 77};

Image Pattern() {
  return testing::MakeImage(10, 10, [](int x, int y) {
    return Px{static_cast<uint8_t>(x * 25), static_cast<uint8_t>(y * 25), 128, 0};
  });
}

// What Resample of the whole source into (x, y, w, h) of a marker-filled copy gives.
Image Reference(const Image& src, int x, int y, int w, int h) {
  Image ref = testing::Uniform(100, 50, kMarker);
  Resample(src, 0, 0, static_cast<float>(src.width), static_cast<float>(src.height), ref, x, y, w,
           h);
  return ref;
}

TEST(ScaleIntoTest, NegativeOriginMovesThePictureInsteadOfCuttingIt) {
  const Image src = Pattern();
  Image dst = testing::Uniform(100, 50, kMarker);
  ScaleInto(src, dst, -10, 5, 40, 20);
  EXPECT_EQ(dst.pixels, Reference(src, 0, 5, 40, 20).pixels);
  // The source's first column and row land at the left edge, whole.
  EXPECT_EQ(At(dst, 0, 5), (Px{0, 0, 128, 255}));
  EXPECT_EQ(At(dst, 39, 24), (Px{225, 225, 128, 255}));
  EXPECT_EQ(At(dst, 40, 5), kMarker);
  EXPECT_EQ(At(dst, 0, 4), kMarker);
}

TEST(ScaleIntoTest, RectanglePastTheEdgesIsSqueezed) {
  const Image src = Pattern();
  Image dst = testing::Uniform(100, 50, kMarker);
  ScaleInto(src, dst, 80, 40, 40, 20);
  EXPECT_EQ(dst.pixels, Reference(src, 80, 40, 20, 10).pixels);
  // The last source column and row still reach the far edges.
  EXPECT_EQ(At(dst, 99, 49), (Px{225, 225, 128, 255}));
  EXPECT_EQ(At(dst, 80, 40), (Px{0, 0, 128, 255}));
  EXPECT_EQ(At(dst, 79, 40), kMarker);
}

TEST(ScaleIntoTest, RectangleOutsideDrawsNothing) {
  const Image src = Pattern();
  Image dst = testing::Uniform(100, 50, kMarker);
  ScaleInto(src, dst, 100, 0, 10, 10);
  ScaleInto(src, dst, 0, 60, 10, 10);
  EXPECT_EQ(dst.pixels, testing::Uniform(100, 50, kMarker).pixels);
}

}  // namespace
}  // namespace tavio
