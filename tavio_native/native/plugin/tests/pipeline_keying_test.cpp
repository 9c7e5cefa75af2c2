// The pipeline's segmentation, keying, beautify and auto-framing steps, run by hand on the
// worker's own render step (the worker stopped), with the real selfie segmentation models on
// scikit-image's astronaut photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "pipeline_probe.h"
#include "tavio/image/keying.h"

using tavio::Image;
using tavio::Pipeline;
using tavio::PipelineConfig;
using tavio::PipelineProbe;
namespace {

using Bgra = std::array<uint8_t, 4>;

Bgra PixelAt(const Image& image, int x, int y) {
  const uint8_t* p = image.row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

const std::string kModel = std::string(TAVIO_MODEL_DIR) + "/selfie_segmentation.tflite";

Image ToImage(const cv::Mat& bgr) {
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  Image image;
  image.Resize(bgra.cols, bgra.rows);
  for (int y = 0; y < bgra.rows; ++y) std::memcpy(image.row(y), bgra.ptr(y), static_cast<size_t>(bgra.cols) * 4);
  return image;
}

// The 512 x 512 photo: her face about (190..260, 90..160), plain wall at (315..365, 10..110).
Image Astronaut() { return ToImage(cv::imread(TAVIO_ASTRONAUT, cv::IMREAD_COLOR)); }

// A stopped pipeline whose render step the test runs, output size fixed.
class Rig {
 public:
  explicit Rig(int width, int height) {
    PipelineProbe::StopWorker(pipeline);
    config.width = width;
    config.height = height;
  }
  Image Render(const Image& frame) {
    PipelineProbe::ProcessAndEmit(pipeline, frame, config, ++version_);
    Image out;
    pipeline.ReadPreview([&](const Image& preview) { out = preview; });
    return out;
  }
  Pipeline pipeline;
  PipelineConfig config;

 private:
  uint64_t version_ = 1;
};

// Largest per-channel difference between two images over a rectangle.
int MaxDifference(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  int worst = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(PixelAt(a, x, y)[c] - PixelAt(b, x, y)[c]));
  return worst;
}

int CountColour(const Image& image, int x0, int y0, int x1, int y1, Bgra colour, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Bgra p = PixelAt(image, x, y);
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - colour[c]) <= tolerance;
      n += near;
    }
  }
  return n;
}

TEST(PipelineKeyingTest, ChromaKeyNeedsNoSegmenter) {
  Rig rig(64, 64);
  rig.config.chroma.enabled = true;
  rig.config.backgroundMode = 3;
  rig.config.backgroundColor = {200, 10, 250};
  // Left half the key green, right half red: the green becomes the background colour.
  const Image frame = [] {
    Image f;
    f.Resize(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t px[4] = {0, static_cast<uint8_t>(x < 32 ? 255 : 0), static_cast<uint8_t>(x < 32 ? 0 : 255), 255};
        std::memcpy(f.row(y) + x * 4, px, 4);
      }
    return f;
  }();
  const Image out = rig.Render(frame);
  EXPECT_FALSE(rig.pipeline.stats().segmenter);
  EXPECT_EQ(PixelAt(out, 5, 5), (Bgra{250, 10, 200, 255}));
  EXPECT_EQ(PixelAt(out, 60, 60), (Bgra{0, 0, 255, 255}));
}

TEST(PipelineKeyingTest, WithoutASegmenterBackgroundEffectsAreSkipped) {
  Rig rig(128, 128);
  const Image plain = rig.Render(Astronaut());
  std::string error;
  EXPECT_FALSE(rig.pipeline.LoadSegmenter("/nonexistent/selfie_segmentation.tflite", &error));
  EXPECT_EQ(error, "Segmentation model not found: /nonexistent/selfie_segmentation.tflite");
  for (int mode : {1, 2, 3}) {
    rig.config.backgroundMode = mode;
    rig.config.autoFrame = true;
    EXPECT_EQ(rig.Render(Astronaut()).pixels, plain.pixels) << mode;
  }
}

TEST(PipelineKeyingTest, SegmentationReplacesTheWallNotThePerson) {
  Rig rig(256, 256);
  const Image plain = rig.Render(Astronaut());
  std::string error;
  ASSERT_TRUE(rig.pipeline.LoadSegmenter(kModel, &error)) << error;
  EXPECT_TRUE(rig.pipeline.stats().segmenter);

  // Colour: the wall (at half scale) becomes the colour; the face stays as it was.
  rig.config.backgroundMode = 3;
  rig.config.backgroundColor = {250, 0, 250};
  const Image coloured = rig.Render(Astronaut());
  const Bgra magenta{250, 0, 250, 255};
  EXPECT_GT(CountColour(coloured, 158, 5, 182, 55, magenta, 12), 24 * 50 * 9 / 10);
  EXPECT_LT(MaxDifference(coloured, plain, 100, 50, 125, 75), 12);
  EXPECT_EQ(CountColour(coloured, 100, 50, 125, 75, magenta, 60), 0);

  // Replace: the same with a picture (one colour, scaled to the output).
  rig.pipeline.SetBackgroundImage({10, 200, 30, 255}, 1, 1);
  rig.config.backgroundMode = 2;
  const Image replaced = rig.Render(Astronaut());
  EXPECT_GT(CountColour(replaced, 158, 5, 182, 55, Bgra{30, 200, 10, 255}, 12), 24 * 50 * 9 / 10);
  EXPECT_LT(MaxDifference(replaced, plain, 100, 50, 125, 75), 12);

  // Blur: the wall shows the blurred picture (factor 4, radius = the blur setting).
  rig.config.backgroundMode = 1;
  rig.config.backgroundBlur = 12;
  const Image blurred = rig.Render(Astronaut());
  Image small, tmp, expected;
  tavio::FastBlur(plain, 4, 12, small, tmp, expected);
  EXPECT_LT(MaxDifference(blurred, expected, 158, 5, 182, 55), 6);
  EXPECT_LT(MaxDifference(blurred, plain, 100, 50, 125, 75), 12);
}

TEST(PipelineKeyingTest, PersonMaskFollowsTheCrop) {
  // Only the photo's top-right quarter, stretched over the output: the wall left of the shuttle
  // (photo 315..365, 10..110) lands at output (59..109, 20..220) of 256 x 512; her right cheek
  // (photo 256..262, 100..150) at (0..12, 180..280).
  Rig rig(256, 512);
  rig.config.crop = tavio::NormRect{0.5f, 0, 0.5f, 0.5f};
  rig.config.fit = tavio::FitMode::stretch;
  const Image plain = rig.Render(Astronaut());
  std::string error;
  ASSERT_TRUE(rig.pipeline.LoadSegmenter(kModel, &error)) << error;
  rig.config.backgroundMode = 3;
  rig.config.backgroundColor = {250, 0, 250};
  const Image out = rig.Render(Astronaut());
  EXPECT_GT(CountColour(out, 70, 30, 100, 200, Bgra{250, 0, 250, 255}, 12), 30 * 170 * 9 / 10);
  EXPECT_LT(MaxDifference(out, plain, 0, 200, 6, 260), 40);
}

TEST(PipelineKeyingTest, BeautifySmoothsSkinOnly) {
  // Two checkerboards: skin tones (Cb and Cr inside the skin bands) and blues.
  auto board = [](Bgra a, Bgra b) {
    Image f;
    f.Resize(128, 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) std::memcpy(f.row(y) + x * 4, ((x / 2 + y / 2) % 2 ? a : b).data(), 4);
    return f;
  };
  const Image skin = board(Bgra{100, 130, 190, 255}, Bgra{120, 150, 210, 255});
  const Image blue = board(Bgra{250, 40, 10, 255}, Bgra{200, 20, 0, 255});
  Rig rig(128, 128);
  const Image skin_plain = rig.Render(skin);
  const Image blue_plain = rig.Render(blue);
  rig.config.beautify = 1;
  const Image skin_smooth = rig.Render(skin);
  const Image blue_smooth = rig.Render(blue);
  EXPECT_EQ(blue_smooth.pixels, blue_plain.pixels);
  // The 20-level steps of the board shrink to a few levels.
  int plain_step = 0, smooth_step = 0;
  for (int x = 10; x < 118; ++x) {
    plain_step = std::max(plain_step, std::abs(PixelAt(skin_plain, x + 1, 64)[2] - PixelAt(skin_plain, x, 64)[2]));
    smooth_step = std::max(smooth_step, std::abs(PixelAt(skin_smooth, x + 1, 64)[2] - PixelAt(skin_smooth, x, 64)[2]));
  }
  EXPECT_EQ(plain_step, 20);
  EXPECT_LT(smooth_step, 8);
}

TEST(PipelineKeyingTest, AutoFrameClosesInOnThePerson) {
  // The photo shrunk to 220 x 220 at the bottom left of a 640 x 360 wall (smaller, the network
  // no longer finds her): her box is about a third of the frame wide and half of it high, so the
  // crop closes in to about three quarters of the frame, a little each frame.
  const cv::Mat photo = cv::imread(TAVIO_ASTRONAUT, cv::IMREAD_COLOR);
  const cv::Vec3b wall = photo.at<cv::Vec3b>(30, 340);
  cv::Mat canvas(360, 640, CV_8UC3, cv::Scalar(wall[0], wall[1], wall[2]));
  cv::resize(photo, canvas(cv::Rect(40, 140, 220, 220)), cv::Size(220, 220), 0, 0, cv::INTER_AREA);
  const Image frame = ToImage(canvas);
  Rig rig(320, 180);
  const Image whole = rig.Render(frame);
  std::string error;
  ASSERT_TRUE(rig.pipeline.LoadSegmenter(kModel, &error)) << error;
  rig.config.autoFrame = true;
  const Bgra wall_px{wall[0], wall[1], wall[2], 255};
  const int total = 320 * 180;
  const int photo_before = total - CountColour(whole, 0, 0, 320, 180, wall_px, 3);
  const Image first = rig.Render(frame);
  Image framed;
  for (int n = 1; n < 60; ++n) framed = rig.Render(frame);
  const int photo_first = total - CountColour(first, 0, 0, 320, 180, wall_px, 3);
  const int photo_after = total - CountColour(framed, 0, 0, 320, 180, wall_px, 3);
  // One frame moves 6 % of the way; sixty nearly all of it, and the photo fills more of the output.
  EXPECT_LT(photo_first, photo_before * 11 / 10);
  EXPECT_GT(photo_after, photo_before * 14 / 10);
}

// A stand-in segmenter: counts its runs and either fails or finds a mask of one value.
class StubSegmenter final : public tavio::Segmenter {
 public:
  StubSegmenter(int& runs, bool succeed, uint8_t value) : runs_(runs), succeed_(succeed), value_(value) {}
  bool Run(const Image&, tavio::Gray& mask) override {
    ++runs_;
    if (!succeed_) return false;
    mask.Resize(8, 8);
    std::fill(mask.pixels.begin(), mask.pixels.end(), value_);
    return true;
  }
  std::string name() const override { return "stub"; }

 private:
  int& runs_;
  bool succeed_;
  uint8_t value_;
};

Image Plain(int width, int height, Bgra colour) {
  Image f;
  f.Resize(width, height);
  for (int i = 0; i < width * height; ++i) std::memcpy(f.pixels.data() + static_cast<size_t>(i) * 4, colour.data(), 4);
  return f;
}

TEST(PipelineKeyingTest, SegmenterRunsOnEveryFrameAndEveryFrameIsEmitted) {
  const Bgra grey{90, 100, 110, 255};
  const Bgra magenta{250, 0, 250, 255};
  struct Case {
    const char* name;
    bool succeed;
    Bgra expected;  // every output pixel
  };
  // A mask of 0 everywhere shows the background colour everywhere; a failing segmenter leaves the
  // picture as it is, and its frames still come out.
  const Case cases[] = {{"background everywhere", true, magenta}, {"failing", false, grey}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(64, 64);
    rig.config.backgroundMode = 3;
    rig.config.backgroundColor = {250, 0, 250};
    int runs = 0;
    PipelineProbe::InstallSegmenter(rig.pipeline, std::make_unique<StubSegmenter>(runs, c.succeed, 0));
    const Image frame = Plain(64, 64, grey);
    for (int n = 1; n <= 6; ++n) {
      const Image out = rig.Render(frame);
      EXPECT_EQ(CountColour(out, 0, 0, 64, 64, c.expected, 0), 64 * 64) << n;
      EXPECT_EQ(runs, n) << n;
    }
    rig.Render(Plain(64, 32, grey));
    EXPECT_EQ(runs, 7);
    // A newly installed segmenter takes over from the next frame.
    int other_runs = 0;
    PipelineProbe::InstallSegmenter(rig.pipeline, std::make_unique<StubSegmenter>(other_runs, c.succeed, 0));
    rig.Render(Plain(64, 32, grey));
    EXPECT_EQ(other_runs, 1);
    EXPECT_EQ(runs, 7);
  }
}

}  // namespace
