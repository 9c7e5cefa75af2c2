/*
 * Saves frames to disk and decodes the files again to check format, size, colours and error texts.
 * The first three tests call SaveImage directly on made-up images; the last goes through a
 * pipeline, where an engine frame is rendered with an overlay and Snapshot writes the result. PNG
 * has to match exactly, while JPEG is given a tolerance. Files carry the process id in their names
 * and are removed after each successful check.
 */
#include "save_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "decoded_image.h"
#include "pipeline.h"
#include "test_frames.h"

using tavio::Image;
using tavio::SaveImage;

namespace {

// A smooth gradient (JPEG keeps it close) with the given alpha everywhere.
Image Gradient(int width, int height, uint8_t alpha) {
  // Width and height must be at least 2, since the ramps divide by width - 1 and height - 1. That
  // divisor makes the first two channels run from exactly 0 to 255.
  Image image;
  image.Resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.row(y) + x * 4;
      p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
      // Stays clear of wrapping at the sizes used: for 96 x 64, x - y runs from -63 to 95, which
      // gives 113 to 151.
      p[2] = static_cast<uint8_t>(128 + (x - y) / 4);
      p[3] = alpha;
    }
  }
  return image;
}

std::string TempPath(const std::string& name) {
  // The process id keeps test processes that run at the same time from writing to each other's
  // files.
  return ::testing::TempDir() + "tavio-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

TEST(SaveImageTest, ExtensionChoosesTheFormat) {
  struct Case {
    const char* name;
    const char* format;
    int max_difference;  // JPEG is lossy
  };
  const Image frame = Gradient(96, 64, 255);
  // Only the last extension counts, in either case: "g.dir.jpg.bak" ends in .bak and becomes PNG,
  // as do an unknown extension and none at all.
  for (const Case& c : std::vector<Case>{{"a.JPG", "JPEG", 12},
                                         {"b.jpeg", "JPEG", 12},
                                         {"c.jpg", "JPEG", 12},
                                         {"d.png", "PNG", 0},
                                         {"e.tiff", "PNG", 0},
                                         {"f", "PNG", 0},
                                         {"g.dir.jpg.bak", "PNG", 0}}) {
    const std::string path = TempPath(c.name);
    std::string error;
    ASSERT_TRUE(SaveImage(frame, path, &error)) << c.name << ": " << error;
    const testframes::Decoded decoded = testframes::Decode(path);
    ASSERT_TRUE(decoded.ok) << c.name;
    EXPECT_EQ(decoded.format, c.format) << c.name;
    EXPECT_EQ(decoded.width, 96);
    EXPECT_EQ(decoded.height, 64);
    EXPECT_LE(testframes::MaxDifference(decoded, frame.pixels), c.max_difference) << c.name;
    std::remove(path.c_str());
  }
}

TEST(SaveImageTest, AlphaDoesNotMakeThePictureTransparent) {
  // Fully transparent, partly transparent and one step below opaque: each must come out as a plain
  // RGB picture.
  for (uint8_t alpha : {uint8_t{0}, uint8_t{100}, uint8_t{254}}) {
    for (const char* name : {"alpha.png", "alpha.jpg"}) {
      const Image frame = Gradient(32, 32, alpha);
      const std::string path = TempPath(name);
      std::string error;
      ASSERT_TRUE(SaveImage(frame, path, &error)) << error;
      const testframes::Decoded decoded = testframes::Decode(path);
      ASSERT_TRUE(decoded.ok);
      EXPECT_FALSE(decoded.transparency) << name << " alpha " << int(alpha);
      EXPECT_EQ(decoded.mode, "RGB") << name;
      // The colours are the frame's own, not darkened by the alpha.
      EXPECT_LE(testframes::MaxDifference(decoded, frame.pixels), std::string(name).ends_with(".png") ? 0 : 12);
      std::remove(path.c_str());
    }
  }
}

TEST(SaveImageTest, FailureTexts) {
  std::string error;
  EXPECT_FALSE(SaveImage(Image{}, TempPath("empty.png"), &error));
  EXPECT_EQ(error, "Empty image");

  Image short_frame;
  short_frame.width = 4;
  short_frame.height = 4;
  // One byte short: 4 x 4 pixels need 64 bytes and this holds 63.
  short_frame.pixels.assign(4 * 4 * 4 - 1, 0);
  EXPECT_FALSE(SaveImage(short_frame, TempPath("short.png"), &error));
  EXPECT_EQ(error, "Cannot wrap the frame");

  for (const char* name : {"x.png", "x.jpg"}) {
    // Cleared so that the text left by the previous name cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(SaveImage(Gradient(8, 8, 255), TempPath("no-such-dir/") + name, &error));
    EXPECT_EQ(error, "Cannot write the image");
  }
}

TEST(SaveImageTest, SnapshotFailsBeforeTheFirstFrameAndThenHoldsTheOverlay) {
  tavio::Pipeline pipeline;
  testframes::PreviewWatch watch(pipeline);
  std::string error;
  EXPECT_FALSE(pipeline.Snapshot(TempPath("early.png"), &error));
  EXPECT_EQ(error, "No frame yet");

  pipeline.Update([](tavio::PipelineConfig& config) {
    config.width = 160;
    config.height = 96;
  });
  // An opaque red 8 x 4 overlay at (10, 6).
  tavio::Overlay overlay;
  overlay.width = 8;
  overlay.height = 4;
  overlay.x = 10;
  overlay.y = 6;
  // The overlay's bytes are in R, G, B, A order, unlike the B, G, R, A frame sent below, so 250
  // here is red.
  for (int i = 0; i < 8 * 4; ++i) overlay.rgba.insert(overlay.rgba.end(), {250, 0, 0, 255});
  pipeline.SetOverlay(overlay);

  testframes::Engine::Get().Attach(pipeline, 2);
  ASSERT_TRUE(testframes::Engine::Get().Send(2, 320, 192, {40, 90, 140, 255}));
  // Snapshot needs an emitted frame, and rendering need not be done when Send returns.
  ASSERT_TRUE(watch.WaitUntil([](const Image&) { return true; }));
  const Image emitted = watch.Latest();  // no preview limit: the output frame itself

  for (const char* name : {"snap.png", "snap.JPG"}) {
    const std::string path = TempPath(name);
    // No frame is sent between the two saves, so both files must show the one already emitted.
    ASSERT_TRUE(pipeline.Snapshot(path, &error)) << error;
    const testframes::Decoded decoded = testframes::Decode(path);
    ASSERT_TRUE(decoded.ok) << name;
    EXPECT_EQ(decoded.width, 160);
    EXPECT_EQ(decoded.height, 96);
    const bool png = std::string(name).ends_with(".png");
    if (png) {
      EXPECT_EQ(testframes::MaxDifference(decoded, emitted.pixels), 0);
    } else {
      EXPECT_LT(testframes::MeanDifference(decoded, emitted.pixels), 2.0);
    }
    // The overlay is in the file: red inside its rectangle, the frame's colour outside.
    const size_t inside = (static_cast<size_t>(8) * 160 + 13) * 3;
    // Decoded pixels take 3 bytes. This is pixel (80, 40), at (40 x 160 + 80) x 3 = 19440; the one
    // above is (13, 8), within the overlay's columns 10 to 17 and rows 6 to 9.
    const size_t outside = (static_cast<size_t>(40) * 160 + 80) * 3;
    EXPECT_NEAR(decoded.rgb[inside], 250, png ? 0 : 16);
    EXPECT_NEAR(decoded.rgb[inside + 2], 0, png ? 0 : 16);
    // The first decoded byte is red, which was the third byte of the frame sent, 140.
    EXPECT_NEAR(decoded.rgb[outside], 140, png ? 0 : 16);
    std::remove(path.c_str());
  }
  // Removes the sink before the pipeline it points to is destroyed.
  testframes::Engine::Get().Detach(pipeline, 2);
}
