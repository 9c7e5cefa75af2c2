/*
 * Checks chroma keying, skin masking, compositing, masked blending and mask bounds on small
 * synthetic images. Expected values are worked out apart from the operations, by hand for single
 * pixels or by a second implementation such as KeyByDefinition run over noise. Pixels are in B, G,
 * R, A order, and keying, compositing and blending write into an image in place, so tests keep an
 * untouched copy to compare with. Tests that set the worker count take a guard first, since the
 * count is shared state. The enlarged variants read the small picture a blur leaves behind, so the
 * blur has to run before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "test_image.h"

namespace tavio {
namespace {

using testing::At;
using testing::Px;

// Pure green with threshold 0.18, smoothness 0.08 and spill 0.5, so the soft edge spans chroma
// distances 0.18 to 0.26.
constexpr ChromaKey kGreen{0, 255, 0, 0.18f, 0.08f, 0.5f};

// Chroma distance of a B, G, R pixel from the key, by the JPEG coefficients (in double).
double Distance(Px p, const ChromaKey& key) {
  // The usual offset of 128 is left out because it cancels when two chroma values are subtracted.
  auto cb = [](double r, double g, double b) { return (0.5 * b - 0.168736 * r - 0.331264 * g) / 255; };
  auto cr = [](double r, double g, double b) { return (0.5 * r - 0.418688 * g - 0.081312 * b) / 255; };
  return std::hypot(cb(p[2], p[1], p[0]) - cb(key.r, key.g, key.b), cr(p[2], p[1], p[0]) - cr(key.r, key.g, key.b));
}

// Keys a single pixel and returns its mask byte. The spill change lands in the local image and is
// dropped, so callers see the mask alone.
uint8_t KeyOf(Px p, ChromaKey key) {
  Image image = testing::Uniform(1, 1, p);
  Gray mask;
  ChromaKeyMask(image, key, mask);
  EXPECT_EQ(mask.width, 1);
  return mask.pixels.at(0);
}

TEST(ChromaKeyMaskTest, KeyColourIsKeyedOutAndFarColoursKept) {
  // The key colour is at distance 0 from itself, below each of these thresholds, so the mask must
  // be exactly 0 for green, blue and red keys alike.
  for (const ChromaKey& key : {kGreen, ChromaKey{0, 0, 255, 0.2f, 0.1f, 0.5f}, ChromaKey{200, 30, 40, 0.1f, 0.1f, 0}}) {
    EXPECT_EQ(KeyOf(Px{key.b, key.g, key.r, 255}, key), 0);
  }
  // Grey is about 0.53 from green: past threshold + smoothness.
  EXPECT_EQ(KeyOf(Px{128, 128, 128, 255}, kGreen), 255);
  // Just at threshold + smoothness (within float precision).
  const Px px{90, 160, 120, 255};
  // The edge is placed a hair below the pixel's own distance. The 1e-5 margin matters because the
  // mask is truncated: a weight just under 1 from float rounding would give 254, not 255.
  ChromaKey at = kGreen;
  at.smoothness = 0.05f;
  at.threshold = static_cast<float>(Distance(px, kGreen) * (1 - 1e-5)) - at.smoothness;
  EXPECT_EQ(KeyOf(px, at), 255);
}

TEST(ChromaKeyMaskTest, FollowsTheSmoothstepBetween) {
  // A row of greens growing greyer; with no spill the pixels are untouched.
  ChromaKey key = kGreen;
  // The spill step is the part of keying that alters colours, so turning it off lets the test
  // demand an unchanged image.
  key.spill = 0;
  Image image = testing::MakeImage(64, 1, [](int x, int) {
    // Red and blue rise by 2 while green falls by 1, so the distance from green grows by about
    // 0.0063 a column. It passes 0.18 at x = 29 and 0.26 at x = 42, which puts both ends of the
    // soft edge inside the row.
    return Px{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x * 2), 7};
  });
  const Image before = image;
  Gray mask;
  ChromaKeyMask(image, key, mask);
  EXPECT_EQ(image.pixels, before.pixels);
  int between = 0;
  for (int x = 0; x < 64; ++x) {
    const double t = std::clamp((Distance(At(before, x, 0), key) - key.threshold) / key.smoothness, 0.0, 1.0);
    const double expected = t * t * (3 - 2 * t) * 255;
    // The reference stays a real number while the operation truncates to a byte, so the two may
    // differ by up to one.
    EXPECT_NEAR(mask.pixels[x], expected, 1.0) << x;
    between += expected > 5 && expected < 250;
  }
  // Without enough columns on the slope, a plain hard cut could pass the loop above.
  EXPECT_GT(between, 5);
}

TEST(ChromaKeyMaskTest, SpillTakesTheKeyCastOff) {
  // Far enough from green for a = 1: m = 0.5 * (1 - 0.5) = 0.25, G = trunc(200 - 140 * 0.25).
  ChromaKey key = kGreen;
  // The pixel is about 0.224 from green, which lies inside the default soft edge of 0.18 to 0.26.
  // Lowering the threshold ends the edge at 0.18, so a reaches 1 and the hand calculation holds.
  key.threshold = 0.1f;
  ASSERT_GT(Distance(Px{40, 200, 60, 255}, key), key.threshold + key.smoothness);
  Image image = testing::Uniform(1, 1, Px{40, 200, 60, 255});
  Gray mask;
  ChromaKeyMask(image, key, mask);
  EXPECT_EQ(mask.pixels[0], 255);
  EXPECT_EQ(At(image, 0, 0), (Px{40, 165, 60, 255}));

  // A blue key pulls blue down the same way; green under a blue key is left alone.
  const ChromaKey blue{0, 0, 255, 0.1f, 0.08f, 0.5f};
  Image bluish = testing::Uniform(1, 1, Px{200, 60, 40, 255});
  ASSERT_GT(Distance(At(bluish, 0, 0), blue), 0.18);
  ChromaKeyMask(bluish, blue, mask);
  EXPECT_EQ(At(bluish, 0, 0), (Px{165, 60, 40, 255}));
  // Blue is 40 here, below the larger of green and red (200), so there is no excess for a blue key
  // to pull down.
  Image greenish = testing::Uniform(1, 1, Px{40, 200, 60, 255});
  ChromaKeyMask(greenish, blue, mask);
  EXPECT_EQ(At(greenish, 0, 0), (Px{40, 200, 60, 255}));
}

TEST(ChromaKeyMaskTest, RedKeyAndKeyedOutPixelsHaveNoSpill) {
  // Red is the largest channel of the key, so it counts as neither green nor blue and the pull is
  // skipped even at full spill. The mask of 255 checked below shows that a is not what stops it.
  const ChromaKey red{220, 40, 30, 0.1f, 0.08f, 1.0f};
  Image image = testing::Uniform(2, 1, Px{40, 200, 60, 255});
  Gray mask;
  ChromaKeyMask(image, red, mask);
  EXPECT_EQ(mask.pixels[0], 255);
  EXPECT_EQ(At(image, 0, 0), (Px{40, 200, 60, 255}));
  // Under a green key a pixel of the key colour (a = 0) keeps its green.
  Image key_colour = testing::Uniform(1, 1, Px{0, 255, 0, 255});
  // If the a > 0 condition were lost, m would be 0.5 and green would drop from 255 to 127.
  ChromaKeyMask(key_colour, kGreen, mask);
  EXPECT_EQ(At(key_colour, 0, 0), (Px{0, 255, 0, 255}));
}

TEST(ChromaKeyMaskTest, RowsOverThePoolMatchOneRowAtATime) {
  testing::WorkersGuard guard;
  // A height of 130 is past the 64 rows from which ParallelFor splits its work, while the one-row
  // images below stay on the calling thread. Comparing them shows whether a result depends on
  // where a range begins.
  const Image in = testing::MakeImage(97, 130, [](int x, int y) {
    return Px{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(255 - y), static_cast<uint8_t>(x * y), 255};
  });
  Image whole = in;
  Gray whole_mask;
  SetParallelWorkers(3);
  ChromaKeyMask(whole, kGreen, whole_mask);
  for (int y = 0; y < in.height; y += 13) {
    // The picture is one row high, so the generator ignores its own row argument and reads row y
    // of the source.
    Image row = testing::MakeImage(in.width, 1, [&](int x, int) { return At(in, x, y); });
    Gray mask;
    ChromaKeyMask(row, kGreen, mask);
    for (int x = 0; x < in.width; ++x) {
      ASSERT_EQ(mask.pixels[x], whole_mask.pixels[static_cast<size_t>(y) * in.width + x]);
      ASSERT_EQ(At(row, x, 0), At(whole, x, y));
    }
  }
}

// One pixel by the steps of the definition, in float as the operation computes them.
struct Keyed {
  // The pixel after the spill step. Its alpha is carried over from the input.
  Px px;
  // The weight a times 255, truncated.
  uint8_t mask;
};

// Works in float and in a fixed order of operations because its results are compared byte for
// byte. Distance, in double, suits only the checks that allow a tolerance or keep clear of the
// edge.
Keyed KeyByDefinition(Px p, const ChromaKey& key) {
  auto cb = [](float r, float g, float b) { return (0.5f * b - 0.168736f * r - 0.331264f * g) / 255; };
  auto cr = [](float r, float g, float b) { return (0.5f * r - 0.418688f * g - 0.081312f * b) / 255; };
  const float dcb = cb(p[2], p[1], p[0]) - cb(key.r, key.g, key.b);
  const float dcr = cr(p[2], p[1], p[0]) - cr(key.r, key.g, key.b);
  const float dist = std::sqrt(dcb * dcb + dcr * dcr);
  // Adding the threshold and taking it off again can round to something slightly different from
  // the smoothness, and that rounding is kept on purpose to match bytes. The floor avoids dividing
  // by zero when smoothness is 0 and leaves a practically hard edge.
  const float range = std::max((key.threshold + key.smoothness) - key.threshold, 0.000001f);
  const float t = std::clamp((dist - key.threshold) / range, 0.0f, 1.0f);
  const float a = t * t * (3 - 2 * t);
  Keyed out{p, static_cast<uint8_t>(static_cast<int>(a * 255))};
  // Ties go to green first, then to blue, so exactly one kind applies; a grey key would count as
  // green.
  const bool green = key.g >= key.b && key.g >= key.r;
  const bool blue = !green && key.b >= key.r;
  if (key.spill > 0 && a > 0 && (green || blue)) {
    const int k = green ? 1 : 0;
    // The larger of the two other channels is the level that the key channel is pulled towards.
    // Index 0 is blue, 1 is green and 2 is red.
    const int c = std::max(p[green ? 0 : 1], p[2]);
    if (p[k] > c) {
      // The pull weakens as the pixel becomes more opaque: with spill 1 it is half the excess at a
      // = 1 and nears the whole excess as a approaches 0.
      const float m = key.spill * (1 - 0.5f * a);
      // The excess is positive and m is at most 1 for these keys, so the result stays between c
      // and the old value and fits a byte.
      out.px[k] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(p[k]) - static_cast<float>(p[k] - c) * m));
    }
  }
  return out;
}

TEST(ChromaKeyMaskTest, EveryPixelAndByteMatchTheDefinition) {
  testing::WorkersGuard guard;
  SetParallelWorkers(2);
  // Colours scattered around the key, so that the soft edge and the spill step are both crossed.
  const ChromaKey keys[] = {kGreen, {0, 0, 255, 0.2f, 0.1f, 0.5f}, {30, 200, 60, 0.05f, 0.3f, 1},
                            {0, 255, 0, 0.18f, 0.08f, 0}, {200, 30, 40, 0.1f, 0.1f, 1}, {40, 90, 200, 0.3f, 0, 0.25f}};
  for (const ChromaKey& key : keys) {
    // A seed taken from the key gives the same picture on every run, so a reported position can be
    // reproduced.
    std::mt19937 rng(key.g * 7 + key.b);
    // Shifts a channel by -120 to 120 and clamps it. The remainder is made an int before the
    // subtraction, since unsigned arithmetic would wrap for offsets below zero.
    auto near = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v) + static_cast<int>(rng() % 241) - 120, 0, 255)); };
    const Image in = testing::MakeImage(131, 77, [&](int, int) {
      // Braces fix the evaluation order from left to right, so the random draws go to the channels
      // in the same order with any compiler.
      return Px{near(key.b), near(key.g), near(key.r), static_cast<uint8_t>(rng())};
    });
    Image image = in;
    Gray mask;
    ChromaKeyMask(image, key, mask);
    // Count pixels on the soft edge and pixels changed by spill, so that the run cannot pass
    // without having reached both steps.
    int soft = 0, pulled = 0;
    for (int y = 0; y < in.height; ++y) {
      for (int x = 0; x < in.width; ++x) {
        const Keyed expected = KeyByDefinition(At(in, x, y), key);
        ASSERT_EQ(mask.pixels[static_cast<size_t>(y) * in.width + x], expected.mask) << x << "," << y;
        ASSERT_EQ(At(image, x, y), expected.px) << x << "," << y;
        soft += expected.mask > 0 && expected.mask < 255;
        pulled += expected.px != At(in, x, y);
      }
    }
    // A key without smoothness has a hard edge.
    if (key.smoothness > 0) {
      EXPECT_GT(soft, 50) << static_cast<int>(key.r) << "," << static_cast<int>(key.g) << "," << static_cast<int>(key.b);
    }
    // A key whose red is the largest channel never pulls, so it is excluded along with keys that
    // have no spill.
    if (key.spill > 0 && key.r < std::max(key.g, key.b)) {
      EXPECT_GT(pulled, 50);
    }
  }
}

struct SkinCase {
  Px px;
  const char* what;
};

TEST(SkinMaskTest, SkinToneIsSkinOthersAreNot) {
  // B, G, R = 110, 140, 200: Cb about 103, Cr about 160, inside both bands.
  const SkinCase cases[] = {{Px{110, 140, 200, 255}, "skin"},
                            {Px{255, 0, 0, 255}, "blue"},
                            {Px{0, 255, 0, 255}, "green"},
                            {Px{0, 0, 255, 255}, "red"}};
  // Red is the closest miss: its Cb of about 85 is fully inside the band, and its Cr of about 255
  // alone rejects it.
  for (const SkinCase& c : cases) {
    Gray mask;
    SkinMask(testing::Uniform(8, 8, c.px), mask);
    ASSERT_EQ(mask.width, 2);
    ASSERT_EQ(mask.height, 2);
    for (uint8_t v : mask.pixels) EXPECT_EQ(v, c.px == cases[0].px ? 255 : 0) << c.what;
  }
}

TEST(SkinMaskTest, QuarterSizeSampledAtTheBlockCentres) {
  // Skin only where x % 4 == 2 and y % 4 == 2, and on the last column and row.
  const Image image = testing::MakeImage(9, 7, [](int x, int y) {
    // The mask is 9 / 4 = 2 by 7 / 4 = 1, and its block centres are columns 2 and 6 of row 2. A
    // sample one pixel off lands on blue and gives 0.
    const bool sampled = (x % 4 == 2 || x == 8) && (y % 4 == 2 || y == 6);
    return sampled ? Px{110, 140, 200, 255} : Px{255, 0, 0, 255};
  });
  Gray mask;
  SkinMask(image, mask);
  ASSERT_EQ(mask.width, 2);
  ASSERT_EQ(mask.height, 1);
  EXPECT_EQ(mask.pixels, (std::vector<uint8_t>{255, 255}));
  // 3 / 4 and 2 / 4 are both 0, so the mask size is held at 1 and the sample row is clamped to the
  // last one.
  Gray tiny;
  SkinMask(testing::Uniform(3, 2, Px{110, 140, 200, 255}), tiny);  // samples column 2, row 1
  EXPECT_EQ(tiny.width, 1);
  EXPECT_EQ(tiny.pixels, (std::vector<uint8_t>{255}));
}

TEST(SkinMaskTest, FadesOverTwelveUnits) {
  // Cb pushed towards the lower edge: the weight is the smoothstep of (Cb - 70) / 12.
  for (int b = 0; b < 256; b += 5) {
    const Px px{static_cast<uint8_t>(b), 140, 200, 255};
    // With red and green fixed, Cb is about 47.9 + 0.5 * b. It enters the band near b = 45 and has
    // left it by b = 175, so the loop crosses the upper edge too.
    const double cb = 128 + 0.5 * b - 0.168736 * 200 - 0.331264 * 140;
    const double cr = 128 + 0.5 * 200 - 0.418688 * 140 - 0.081312 * b;
    auto s = [](double v) {
      v = std::clamp(v, 0.0, 1.0);
      return v * v * (3 - 2 * v);
    };
    // Two rising and two falling ramps are multiplied, so leaving either band brings the weight to
    // 0. At b = 55, Cb is about 75.4 and its ramp 0.42, the other three factors are 1, and the
    // mask is about 108.
    const double expected = s((cb - 70) / 12) * (1 - s((cb - 122) / 12)) * s((cr - 126) / 12) *
                            (1 - s((cr - 168) / 12)) * 255;
    Gray mask;
    SkinMask(testing::Uniform(4, 4, px), mask);
    EXPECT_NEAR(mask.pixels[0], expected, 1.0) << b;
  }
}

TEST(CompositeTest, MaskOfAnotherSizeIsEnlargedBilinearly) {
  // A 2 x 1 mask (0, 255) over 4 x 1: columns sample at -0.25, 0.25, 0.75, 1.25, clamped to
  // [0, 1]: weights of the right mask pixel 0, 64, 192 and (clamped) all of it, so the mask
  // values are 0, 255 * 64 >> 8 = 63, 255 * 192 >> 8 = 191, 255.
  const Image background = testing::Uniform(4, 1, Px{100, 10, 0, 255});
  Image image = testing::Uniform(4, 1, Px{200, 250, 255, 33});
  Gray mask;
  mask.Resize(2, 1);
  mask.pixels = {0, 255};
  Composite(background, mask, image);
  // The mask weighs the picture being changed and its complement weighs the background. For v = 63
  // the first channel is (63 * 200 + 192 * 100) / 255 = 124, truncated.
  auto mix = [](int v, int fg, int bg) { return static_cast<uint8_t>((v * fg + (255 - v) * bg) / 255); };
  const int values[] = {0, 63, 191, 255};
  for (int x = 0; x < 4; ++x) {
    const int v = values[x];
    EXPECT_EQ(At(image, x, 0), (Px{mix(v, 200, 100), mix(v, 250, 10), mix(v, 255, 0), 33})) << x;
  }
}

TEST(CompositeTest, NothingForAnEmptyMaskOrABackgroundOfAnotherSize) {
  const Image in = testing::Uniform(4, 4, Px{1, 2, 3, 4});
  Gray zero;
  // The pixels are left at 0 after the resize, which the last check relies on: a clear mask takes
  // the background's colour.
  zero.Resize(2, 2);
  Image image = in;
  Composite(testing::Uniform(4, 3, Px{9, 9, 9, 255}), zero, image);
  EXPECT_EQ(image.pixels, in.pixels);
  Composite(testing::Uniform(4, 4, Px{9, 9, 9, 255}), Gray{}, image);
  EXPECT_EQ(image.pixels, in.pixels);
  // The same clear mask with a background of the right size does change the image, so the calls
  // above were stopped by the sizes.
  Composite(testing::Uniform(4, 4, Px{9, 9, 9, 255}), zero, image);
  EXPECT_EQ(At(image, 3, 3), (Px{9, 9, 9, 4}));
}

TEST(CompositeTest, LargeImageOverThePoolMatchesTheFormula) {
  testing::WorkersGuard guard;
  SetParallelWorkers(3);
  // Channel 0 is 0 in the background and 255 in the image, so after compositing it equals the
  // interpolated mask value.
  const Image background = testing::Uniform(160, 90, Px{0, 0, 255, 255});
  Image image = testing::Uniform(160, 90, Px{255, 0, 0, 255});
  Gray mask;
  mask.Resize(80, 45);
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 80; ++x) mask.pixels[y * 80 + x] = static_cast<uint8_t>(x * 3);
  Composite(background, mask, image);
  // Columns sample the mask at (x + 0.5) / 2 - 0.5; along a row the mask value only grows.
  for (int x = 1; x < 160; ++x) EXPECT_GE(At(image, x, 50)[0], At(image, x - 1, 50)[0]);
  EXPECT_EQ(At(image, 0, 0), (Px{0, 0, 255, 255}));
  // The mask rows are identical, so a difference between two image rows would come from the
  // vertical sampling or from the split into ranges.
  EXPECT_EQ(At(image, 10, 89), At(image, 10, 0));
  // Column 159 samples at 79.25, clamped to the last mask column, whose value is 79 * 3 = 237.
  EXPECT_EQ(At(image, 159, 0)[0], (237 * 255) / 255);
}

struct BlendCase {
  float amount;
  uint8_t mask;
};

TEST(BlendMaskedTest, MovesTowardsTheSourceByAmountTimesMask) {
  // The cases cover a full move, a half, a product of two factors, an amount above 1 that is
  // capped, and a clear mask.
  const BlendCase cases[] = {{1, 255}, {0.5f, 255}, {0.85f * 0.6f, 200}, {2, 100}, {1, 0}};
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "amount " << c.amount << " mask " << int(c.mask));
    const Image source = testing::Uniform(2, 2, Px{200, 0, 90, 1});
    Image destination = testing::Uniform(2, 2, Px{0, 200, 90, 77});
    Gray mask;
    mask.Resize(1, 1);
    mask.pixels = {c.mask};
    BlendMasked(source, mask, c.amount, destination);
    // Scaling by 256 lets amount 1 keep the mask whole: 255 * 256 >> 8 = 255. For 0.85 * 0.6 and
    // mask 200, k is 130 and a is 200 * 130 >> 8 = 101, which moves the first channel from 0 to
    // 79.
    const int k = static_cast<int>(std::trunc(std::min(c.amount, 1.0f) * 256));
    const int a = (c.mask * k) >> 8;
    auto mix = [a](int d, int s) { return static_cast<uint8_t>((d * (255 - a) + a * s) / 255); };
    EXPECT_EQ(At(destination, 1, 1), (Px{mix(0, 200), mix(200, 0), mix(90, 90), 77}));
  }
}

TEST(BlendMaskedTest, NothingForNoAmountEmptyMaskOrOtherSizes) {
  const Image source = testing::Uniform(2, 2, Px{200, 0, 0, 255});
  const Image in = testing::Uniform(2, 2, Px{0, 200, 0, 255});
  Gray full;
  full.Resize(1, 1);
  full.pixels = {255};
  for (float amount : {0.0f, -1.0f}) {
    Image d = in;
    BlendMasked(source, full, amount, d);
    EXPECT_EQ(d.pixels, in.pixels);
  }
  // One destination serves both remaining calls, since neither may change it.
  Image d = in;
  BlendMasked(source, Gray{}, 1, d);
  EXPECT_EQ(d.pixels, in.pixels);
  BlendMasked(testing::Uniform(2, 3, Px{200, 0, 0, 255}), full, 1, d);
  EXPECT_EQ(d.pixels, in.pixels);
}

// Noise pictures and masks, so that every tap and weight shows in the bytes.
Image NoisePicture(int w, int h, uint32_t seed) {
  return testing::MakeImage(w, h, [&](int x, int y) {
    // Unsigned products wrap in a defined way, so the noise is the same on every platform and
    // depends only on position and seed.
    const uint32_t v = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ seed;
    return Px{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
              static_cast<uint8_t>(v >> 24)};
  });
}

Gray NoiseMask(int w, int h) {
  Gray mask;
  mask.Resize(w, h);
  // Multiplication binds tighter than the shift, so the byte comes from the middle of the product.
  for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  return mask;
}

// The enlarged variants give the bytes of the full-size blur used whole, over the pool and on
// one thread, enlarging by the blur factors and by odd ratios.
TEST(EnlargedTest, SameBytesAsTheFullSizeBlur) {
  testing::WorkersGuard guard;
  struct Case {
    int width, height, factor, workers;
  };
  // The heights are 64 or more, so the pool is used where there are workers. The last case is
  // narrower than its blur factor.
  for (const Case& c : {Case{160, 90, 4, 3}, Case{161, 93, 2, 0}, Case{97, 130, 3, 2}, Case{5, 70, 8, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " factor " << c.factor);
    SetParallelWorkers(c.workers);
    const Image picture = NoisePicture(c.width, c.height, 7);
    Image small, tmp, full;
    // Yields both the small picture for the enlarged variants and the full one for the plain
    // calls, so the two paths start from the same blur.
    FastBlur(picture, c.factor, 2, small, tmp, full);
    const Gray mask = NoiseMask(c.width / 2 + 1, c.height / 3 + 1);

    // Both outputs start from the same noise, so a byte that one path leaves alone must also be
    // left alone by the other.
    Image expected = NoisePicture(c.width, c.height, 99);
    Image image = expected;
    Composite(full, mask, expected);
    CompositeEnlarged(small, mask, image);
    EXPECT_EQ(image.pixels, expected.pixels);

    expected = NoisePicture(c.width, c.height, 5);
    image = expected;
    BlendMasked(full, mask, 0.7f, expected);
    BlendMaskedEnlarged(small, mask, 0.7f, image);
    EXPECT_EQ(image.pixels, expected.pixels);
  }
}

// Image rows between two clear mask rows take the background (alpha kept), rows between two full
// ones stay as they are; for blending, clear rows stay as they are. Also enlarged.
TEST(EnlargedTest, RowsUnderClearAndFullMaskRows) {
  const int w = 40, h = 48;
  Gray mask = NoiseMask(20, 12);
  for (int x = 0; x < 20; ++x) {
    // Rows 4 to 7 keep their noise, which separates the clear band from the full one.
    for (int y = 0; y < 4; ++y) mask.pixels[y * 20 + x] = 0;
    for (int y = 8; y < 12; ++y) mask.pixels[y * 20 + x] = 255;
  }
  const Image picture = NoisePicture(w, h, 3);
  Image small, tmp, full;
  FastBlur(picture, 4, 2, small, tmp, full);
  const Image background = NoisePicture(w, h, 11);
  const Image in = NoisePicture(w, h, 12);
  // Mask rows 0..3 cover image rows up to 4 * 3.5 - 0.5 = 13.5, rows 8..11 those from 4 * 8.5 - 0.5.
  auto check = [&](const Image& out, const Image& bg, bool blending) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Px got = At(out, x, y), was = At(in, x, y), b = At(bg, x, y);
        // Row 13 samples the mask at 13.5 / 4 - 0.5 = 2.875, between clear rows; row 14 samples at
        // 3.125 and already mixes in noise.
        if (y <= 13) {
          const Px want = blending ? was : Px{b[0], b[1], b[2], was[3]};
          ASSERT_EQ(got, want) << x << "," << y;
        } else if (y >= 34 && !blending) {
          // A full mask keeps the image when compositing but takes the other picture when
          // blending, hence the condition.
          ASSERT_EQ(got, was) << x << "," << y;
        }
      }
    }
  };
  Image image = in;
  Composite(background, mask, image);
  check(image, background, false);
  image = in;
  CompositeEnlarged(small, mask, image);
  check(image, full, false);
  Image expected = in;
  Composite(full, mask, expected);
  EXPECT_EQ(image.pixels, expected.pixels);
  image = in;
  BlendMasked(background, mask, 1, image);
  check(image, background, true);
  image = in;
  BlendMaskedEnlarged(small, mask, 1, image);
  check(image, full, true);
  expected = in;
  BlendMasked(full, mask, 1, expected);
  EXPECT_EQ(image.pixels, expected.pixels);
}

TEST(EnlargedTest, NothingForAnEmptyMaskOrPicture) {
  const Image in = NoisePicture(8, 8, 1);
  Image small, tmp;
  // The small picture is a valid one, so in the calls below the empty argument or the zero amount
  // is the reason nothing happens.
  BlurSmall(in, 2, 1, small, tmp);
  Gray mask = NoiseMask(4, 4);
  Image image = in;
  CompositeEnlarged(small, Gray{}, image);
  CompositeEnlarged(Image{}, mask, image);
  BlendMaskedEnlarged(small, Gray{}, 1, image);
  BlendMaskedEnlarged(Image{}, mask, 1, image);
  BlendMaskedEnlarged(small, mask, 0, image);
  EXPECT_EQ(image.pixels, in.pixels);
}

TEST(MaskBoundsTest, EmptyZeroOnePixelAndABox) {
  NormRect rect{0.1f, 0.2f, 0.3f, 0.4f};
  const NormRect untouched = rect;
  EXPECT_FALSE(MaskBounds(Gray{}, 128, rect));
  Gray mask;
  mask.Resize(10, 5);
  EXPECT_FALSE(MaskBounds(mask, 128, rect));
  // A false result must leave the caller's rectangle as it was.
  EXPECT_EQ(rect, untouched);
  mask.pixels[2 * 10 + 7] = 127;  // below the threshold
  EXPECT_FALSE(MaskBounds(mask, 128, rect));
  mask.pixels[2 * 10 + 7] = 128;
  ASSERT_TRUE(MaskBounds(mask, 128, rect));
  // Pixel (7, 2) of a 10 x 5 mask: the origin is 7 / 10 and 2 / 5, the size one pixel, 1 / 10 and
  // 1 / 5. The threshold itself counts as inside.
  EXPECT_EQ(rect, (NormRect{0.7f, 0.4f, 0.1f, 0.2f}));
  mask.pixels[4 * 10 + 1] = 255;
  mask.pixels[0 * 10 + 3] = 200;
  ASSERT_TRUE(MaskBounds(mask, 128, rect));
  // Columns 1 to 7 and rows 0 to 4 are inclusive, so the size is 7 / 10 by 5 / 5.
  EXPECT_EQ(rect, (NormRect{0.1f, 0.0f, 0.7f, 1.0f}));
}

}  // namespace
}  // namespace tavio
