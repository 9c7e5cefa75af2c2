// The worker thread end to end: frames go in through the stand-in engine's sinks and come out in
// the preview buffer and the snapshot slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pipeline_probe.h"
#include "test_frames.h"

using tavio::Image;
using tavio::Pipeline;
using tavio::PipelineConfig;
using testframes::Bgra;
using testframes::Engine;
using testframes::PixelAt;
using testframes::PreviewWatch;
using testframes::SetSize;

namespace {

// Byte order is B, G, R, A. The three colour channels differ here and in the green below, so a
// picture with red and blue swapped would not compare equal.
constexpr Bgra kDeepBlue{200, 40, 10, 255};
constexpr Bgra kLeafGreen{30, 180, 60, 255};
constexpr Bgra kWhite{255, 255, 255, 255};
constexpr Bgra kOpaqueBlack{0, 0, 0, 255};

// Compares exactly, alpha included, and stops at the first pixel that differs. An image of no size
// passes, so callers first wait for a frame or check the dimensions.
bool AllPixels(const Image& image, Bgra colour) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (PixelAt(image, x, y) != colour) return false;
    }
  }
  return true;
}

// A stand-in segmenter that finds one mask value everywhere, counting its runs.
class OneValueSegmenter final : public tavio::Segmenter {
 public:
  OneValueSegmenter(std::atomic<int>& runs, uint8_t value) : runs_(runs), value_(value) {}
  bool Run(const Image&, tavio::Gray& mask) override {
    // The mask size has no tie to the frame size. Since the mask holds one value, scaling it to a
    // picture of another size leaves that value as it is.
    mask.Resize(16, 9);
    std::fill(mask.pixels.begin(), mask.pixels.end(), value_);
    ++runs_;
    return true;
  }
  std::string name() const override { return "one value"; }

 private:
  // Atomic because Run is called away from the test's thread, which reads the count while the
  // pipeline is still working.
  std::atomic<int>& runs_;
  uint8_t value_;
};

}  // namespace

TEST(PipelineOutputTest, FramesReachThePreviewAtTheOutputSize) {
  struct Case {
    int in_w, in_h, rotation, out_w, out_h;
  };
  // The cases cover a plain reduction at the same aspect, a quarter turn (640 x 480 becomes 480 x
  // 640 before it goes into 320 x 240), and a narrow upright picture laid on its side for a square
  // output.
  for (const Case& c : std::vector<Case>{{1920, 1080, 0, 1280, 720}, {640, 480, 90, 320, 240}, {100, 300, 270, 64, 64}}) {
    Pipeline pipeline;
    PreviewWatch watch(pipeline);
    SetSize(pipeline, c.out_w, c.out_h);
    Engine::Get().Attach(pipeline, 3);
    ASSERT_TRUE(Engine::Get().Send(3, c.in_w, c.in_h, kDeepBlue, c.rotation));
    // Any picture will do: the pipeline is new for this case, had its output size set before the
    // frame went in, and has been sent only one frame.
    ASSERT_TRUE(watch.WaitUntil([](const Image&) { return true; })) << c.in_w;
    const Image preview = watch.Latest();
    EXPECT_EQ(preview.width, c.out_w);
    EXPECT_EQ(preview.height, c.out_h);
    EXPECT_TRUE(AllPixels(preview, kDeepBlue)) << c.in_w;  // a uniform picture scales to itself
    Engine::Get().Detach(pipeline, 3);
  }
}

TEST(PipelineOutputTest, FitLeavesOpaqueBlackBars) {
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  pipeline.Update([](PipelineConfig& config) {
    config.width = 128;
    config.height = 64;
    config.fit = tavio::FitMode::fit;
  });
  Engine::Get().Attach(pipeline, 1);
  ASSERT_TRUE(Engine::Get().Send(1, 100, 100, kLeafGreen));
  ASSERT_TRUE(watch.WaitUntil([](const Image&) { return true; }));
  const Image preview = watch.Latest();
  // A square source in a 2:1 output: dw = trunc(1 * 64), centred.
  const int dw = 64, dx = (128 - dw) / 2;
  // Columns 32 to 95 hold the picture and the rest are bars. The picture takes the full height of
  // 64, so the first and last rows must both show it, and the bars must have alpha 255 rather than
  // be left transparent.
  for (int x = 0; x < 128; ++x) {
    const Bgra expected = x >= dx && x < dx + dw ? kLeafGreen : kOpaqueBlack;
    EXPECT_EQ(PixelAt(preview, x, 0), expected) << x;
    EXPECT_EQ(PixelAt(preview, x, 63), expected) << x;
  }
  Engine::Get().Detach(pipeline, 1);
}

TEST(PipelineOutputTest, StalledSourceKeepsTheOutputAliveWithNewSettings) {
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  SetSize(pipeline, 320, 180);
  Engine::Get().Attach(pipeline, 8);
  ASSERT_TRUE(Engine::Get().Send(8, 160, 90, kDeepBlue));
  ASSERT_TRUE(watch.WaitUntil([](const Image& image) { return PixelAt(image, 0, 0) == kDeepBlue; }));
  // Counted only after the first picture has been seen. As nothing more is sent, the three further
  // frames awaited next can only be repeats made by the worker.
  const int first = watch.frames();
  // No further input: the last frame is processed again, and so picks up the new look.
  ASSERT_TRUE(testframes::WaitFor([&] { return watch.frames() >= first + 3; }));
  pipeline.Update([](PipelineConfig& config) { config.adjust.filter = 9; });  // invert
  // Each colour channel is inverted and alpha stays opaque: {200, 40, 10} becomes {55, 215, 245}.
  const Bgra inverted{static_cast<uint8_t>(255 - kDeepBlue[0]), static_cast<uint8_t>(255 - kDeepBlue[1]),
                      static_cast<uint8_t>(255 - kDeepBlue[2]), 255};
  ASSERT_TRUE(watch.WaitUntil([&](const Image& image) { return PixelAt(image, 0, 0) == inverted; }));
  EXPECT_TRUE(AllPixels(watch.Latest(), inverted));
  EXPECT_EQ(pipeline.FindSource(8)->sequence, 1u);  // still the one frame
  Engine::Get().Detach(pipeline, 8);
}

// Builds the whole expected output by hand and waits until the preview equals it byte for byte.
// When the inset names the active source no inset is drawn, so the expected picture stays plain
// blue.
TEST(PipelineOutputTest, PictureInPicture) {
  const int W = 640, H = 360;
  struct Case {
    const char* name;
    bool pip_is_active;
    tavio::NormRect rect;
  };
  for (const Case& c : std::vector<Case>{{"same as active", true, {0.7f, 0.68f, 0.27f, 0.27f}},
                                         {"inside", false, {0.1f, 0.2f, 0.25f, 0.25f}},
                                         {"past the right and bottom edges", false, {0.9f, 0.95f, 0.27f, 0.27f}}}) {
    Pipeline pipeline;
    PreviewWatch watch(pipeline);
    const int64_t active = 1, pip = 2;
    // The source attached first is the active one, as SetActiveSource is not called here. Swapping
    // these two lines would make the green source fill the output.
    Engine::Get().Attach(pipeline, active);
    Engine::Get().Attach(pipeline, pip);
    pipeline.Update([&](PipelineConfig& config) {
      config.width = W;
      config.height = H;
      config.pipSource = c.pip_is_active ? active : pip;
      config.pipRect = c.rect;
    });
    const int pip_w = 160, pip_h = 90;
    // The inset's picture goes in first, so it is already there when the worker has an active
    // frame to draw it on.
    ASSERT_TRUE(Engine::Get().Send(pip, pip_w, pip_h, kLeafGreen));
    ASSERT_TRUE(Engine::Get().Send(active, 320, 180, kDeepBlue));

    Image expected;
    expected.Resize(W, H);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) std::copy(kDeepBlue.begin(), kDeepBlue.end(), expected.row(y) + x * 4);
    }
    if (!c.pip_is_active) {
      const int pw = std::max(static_cast<int>(W * c.rect.w), 16);
      // The height comes from the inset's own aspect, not from rect.h. For "inside", pw is 640 *
      // 0.25 = 160, so ph is 160 * 90 / 160 = 90. For the case past the edges, pw is 172 and ph is
      // 15480 / 160, cut to 96.
      const int ph = std::max(pw * pip_h / pip_w, 16);
      const int px = static_cast<int>(W * c.rect.x);
      // An inset too low is moved up until it fits: with ph at 96, py becomes 360 - 96 = 264.
      // Nothing similar is done for px, so the inset past the right edge starts at 576 and has 64
      // columns left of its 172.
      const int py = std::min(static_cast<int>(H * c.rect.y), H - ph);
      const int border = std::max(H / 360, 1);
      // The border is a white rectangle one pixel larger on each side (360 / 360 = 1), painted
      // first so that the inset then covers its middle. Clamping to the output drops the sides
      // that fall outside, here the right and bottom ones in the last case.
      for (int y = std::max(py - border, 0); y < std::min(py + ph + border, H); ++y) {
        for (int x = std::max(px - border, 0); x < std::min(px + pw + border, W); ++x) {
          std::copy(kWhite.begin(), kWhite.end(), expected.row(y) + x * 4);
        }
      }
      // Squeezed into what remains of the output, never cut.
      for (int y = py; y < std::min(py + ph, H); ++y) {
        for (int x = px; x < std::min(px + pw, W); ++x) std::copy(kLeafGreen.begin(), kLeafGreen.end(), expected.row(y) + x * 4);
      }
    }
    ASSERT_TRUE(watch.WaitUntil([&](const Image& image) { return image.pixels == expected.pixels; })) << c.name;
    Engine::Get().Detach(pipeline, pip);
    Engine::Get().Detach(pipeline, active);
  }
}

// The worker holds the active source's frame by reference; a source it has left keeps its own
// latest picture and shows that again (here in the picture-in-picture), never another source's.
TEST(PipelineOutputTest, ASourceTheWorkerLeftKeepsItsOwnPicture) {
  const int W = 320, H = 180;
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  SetSize(pipeline, W, H);
  const int64_t blue = 1, green = 2;
  Engine::Get().Attach(pipeline, blue);
  Engine::Get().Attach(pipeline, green);
  // Needed because blue was attached first and would otherwise be the active source.
  pipeline.SetActiveSource(green);
  ASSERT_TRUE(Engine::Get().Send(green, W, H, kLeafGreen));
  ASSERT_TRUE(watch.WaitUntil([](const Image& image) { return AllPixels(image, kLeafGreen); }));
  pipeline.SetActiveSource(blue);
  ASSERT_TRUE(Engine::Get().Send(blue, W, H, kDeepBlue));
  ASSERT_TRUE(watch.WaitUntil([](const Image& image) { return AllPixels(image, kDeepBlue); }));

  pipeline.Update([&](PipelineConfig& config) {
    config.pipSource = blue;
    // The inset is 160 x 90 at (80, 45), so the centre of the output lies inside it and the corner
    // (0, 0) outside. It is set while blue is still active and shows once green takes over.
    config.pipRect = {0.25f, 0.25f, 0.5f, 0.5f};
  });
  pipeline.SetActiveSource(green);
  // Only green sends again. Blue in the centre must therefore come from the picture blue's source
  // kept from before the switch.
  ASSERT_TRUE(Engine::Get().Send(green, W, H, kLeafGreen));
  ASSERT_TRUE(watch.WaitUntil([&](const Image& image) {
    return PixelAt(image, 0, 0) == kLeafGreen && PixelAt(image, W / 2, H / 2) == kDeepBlue;
  }));
  Engine::Get().Detach(pipeline, green);
  Engine::Get().Detach(pipeline, blue);
}

TEST(PipelineOutputTest, PreviewIsLimitedToItsMaximumSide) {
  struct Case {
    int width, height, max_side;
  };
  for (const Case& c : std::vector<Case>{{1920, 1080, 960}, {1281, 721, 640}, {640, 360, 640}, {640, 360, 0},
                                         {400, 1000, 333}}) {
    Pipeline pipeline;
    PreviewWatch watch(pipeline);
    SetSize(pipeline, c.width, c.height);
    pipeline.SetPreviewMaxSide(c.max_side);
    // Read back from the pipeline, so the expected preview is derived from the size it actually
    // works with.
    const PipelineConfig config = pipeline.config();
    int expect_w = config.width, expect_h = config.height;
    const int longest = std::max(config.width, config.height);
    // A limit of 0 means no limit, and a limit equal to the longest side changes nothing.
    if (c.max_side > 0 && c.max_side < longest) {
      const float s = static_cast<float>(c.max_side) / static_cast<float>(longest);
      // Both sides are scaled by one factor, cut to an even number and kept at 2 or more. With 400
      // x 1000 and a limit of 333, the width is 133.2, then 133, then 132, and the height ends at
      // 332.
      expect_w = std::max(static_cast<int>(static_cast<float>(config.width) * s) / 2 * 2, 2);
      expect_h = std::max(static_cast<int>(static_cast<float>(config.height) * s) / 2 * 2, 2);
    }
    Engine::Get().Attach(pipeline, 5);
    ASSERT_TRUE(Engine::Get().Send(5, 320, 240, kLeafGreen));
    ASSERT_TRUE(watch.WaitUntil([](const Image&) { return true; }));
    const Image preview = watch.Latest();
    EXPECT_EQ(preview.width, expect_w) << c.width << "x" << c.height << " max " << c.max_side;
    EXPECT_EQ(preview.height, expect_h) << c.width << "x" << c.height << " max " << c.max_side;
    EXPECT_TRUE(AllPixels(preview, kLeafGreen));
    Engine::Get().Detach(pipeline, 5);
  }
}

TEST(PipelineOutputTest, DisabledPreviewIsNotWritten) {
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  pipeline.SetPreviewEnabled(false);
  Engine::Get().Attach(pipeline, 6);
  ASSERT_TRUE(Engine::Get().Send(6, 64, 64, kLeafGreen));
  // The frame is emitted (it reaches the snapshot slot) but not the preview.
  const std::string path = ::testing::TempDir() + "tavio-disabled-preview.png";
  std::string error;
  // Retried until the worker has emitted something. Without this wait, the zero counts below would
  // also hold for a worker that had not yet run.
  ASSERT_TRUE(testframes::WaitFor([&] { return pipeline.Snapshot(path, &error); })) << error;
  std::remove(path.c_str());
  EXPECT_EQ(watch.frames(), 0);
  EXPECT_EQ(watch.Latest().width, 0);
  Engine::Get().Detach(pipeline, 6);
}

TEST(PipelineOutputTest, OutputRateAndProcessingTimeAreMeasured) {
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  SetSize(pipeline, 128, 72);
  Engine::Get().Attach(pipeline, 9);
  ASSERT_TRUE(Engine::Get().Send(9, 64, 36, kDeepBlue));
  // Repeats of the stalled frame carry the output-rate window past one second.
  ASSERT_TRUE(testframes::WaitFor([&] { return pipeline.stats().out_fps > 0; }));
  const tavio::PipelineStats stats = pipeline.stats();
  EXPECT_GT(stats.process_ms, 0);
  // The size is that of the frame as sent, not of the 128 x 72 output.
  EXPECT_EQ(stats.source_width, 64);
  EXPECT_EQ(stats.active_source, 9);
  Engine::Get().Detach(pipeline, 9);
}

// The worker and the segmenter's thread together, the stats read meanwhile: every frame is
// segmented, and its own mask is what takes the background in.
TEST(PipelineOutputTest, SegmentedFramesFromTheWorker) {
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  std::atomic<int> runs{0};
  // Installed before the source is attached, so the first frame already meets a segmenter. Its
  // mask of 0 marks everything as background.
  tavio::PipelineProbe::InstallSegmenter(pipeline, std::make_unique<OneValueSegmenter>(runs, 0));
  pipeline.Update([](PipelineConfig& config) {
    config.width = 160;
    config.height = 90;
    config.backgroundMode = 3;
    config.backgroundColor = {250, 0, 250};
    config.beautify = 0.5f;
  });
  Engine::Get().Attach(pipeline, 5);
  const Bgra magenta{250, 0, 250, 255};
  for (int n = 0; n < 4; ++n) {
    ASSERT_TRUE(Engine::Get().Send(5, 320, 180, kLeafGreen));
    EXPECT_TRUE(pipeline.stats().segmenter);
  }
  ASSERT_TRUE(watch.WaitUntil([&](const Image& image) { return PixelAt(image, 0, 0) == magenta; }));
  EXPECT_TRUE(AllPixels(watch.Latest(), magenta));
  // Frames are sent without waiting for output in between, and the last one may be repeated, so
  // the number of runs depends on timing and only a lower bound can be checked.
  EXPECT_GE(runs.load(), 1);
  // A blurred background under a mask that keeps everything: the picture itself.
  pipeline.Update([](PipelineConfig& config) { config.backgroundMode = 1; });
  tavio::PipelineProbe::InstallSegmenter(pipeline, std::make_unique<OneValueSegmenter>(runs, 255));
  // Blue has not appeared in any output so far, so the wait cannot end on a picture left from the
  // first half of the test.
  ASSERT_TRUE(Engine::Get().Send(5, 320, 180, kDeepBlue));
  ASSERT_TRUE(watch.WaitUntil([&](const Image& image) { return PixelAt(image, 80, 45) == kDeepBlue; }));
  EXPECT_TRUE(AllPixels(watch.Latest(), kDeepBlue));
  Engine::Get().Detach(pipeline, 5);
}

TEST(PipelineOutputTest, BackgroundForColourAndReplace) {
  Pipeline pipeline;
  // BackgroundFor is called on the test's thread, so the worker must not be running alongside it.
  tavio::PipelineProbe::StopWorker(pipeline);
  PipelineConfig config;
  config.width = 96;
  config.height = 64;
  config.backgroundColor = {11, 22, 33};
  for (int mode : {0, 2, 3}) {  // replace without an image falls back to the colour
    config.backgroundMode = mode;
    const Image& background = tavio::PipelineProbe::BackgroundFor(pipeline, config);
    EXPECT_EQ(background.width, 96);
    EXPECT_EQ(background.height, 64);
    // The setting is in R, G, B order and the image in B, G, R, A, so {11, 22, 33} comes out as
    // {33, 22, 11, 255}.
    EXPECT_TRUE(AllPixels(background, Bgra{33, 22, 11, 255})) << mode;
  }
  // One R, G, B, A pixel, stretched over the whole 96 x 64 background. Its alpha of 0 is not
  // carried over: the result is opaque.
  const std::vector<uint8_t> rgba{50, 60, 70, 0};
  pipeline.SetBackgroundImage(rgba, 1, 1);
  config.backgroundMode = 2;
  EXPECT_TRUE(AllPixels(tavio::PipelineProbe::BackgroundFor(pipeline, config), Bgra{70, 60, 50, 255}));
  // A new image is picked up although the size stayed.
  pipeline.SetBackgroundImage({1, 2, 3, 255}, 1, 1);
  EXPECT_TRUE(AllPixels(tavio::PipelineProbe::BackgroundFor(pipeline, config), Bgra{3, 2, 1, 255}));
}

// A frame the settings would only copy goes out as it came, without a copy; every other frame
// takes every step. Either way the output is the same as from every step.
TEST(PipelineOutputTest, FramesTheSettingsLeaveAloneGoOutAsTheyCame) {
  struct Case {
    const char* name;
    bool opaque;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*edit)(PipelineConfig&);
    bool shared;  // the preview is the source's own frame
  };
  const std::vector<Case> cases = {
      {"nothing asked for", true, [](PipelineConfig&) {}, true},
      {"translucent frame", false, [](PipelineConfig&) {}, false},
      {"mirrored", true, [](PipelineConfig& c) { c.mirror = true; }, false},
      {"cropped", true, [](PipelineConfig& c) { c.crop = tavio::NormRect{0.25f, 0, 0.5f, 1}; }, false},
      {"larger output", true, [](PipelineConfig& c) { c.width = 128; }, false},
      {"brighter", true, [](PipelineConfig& c) { c.adjust.brightness = 0.2f; }, false},
  };
  const int w = 96, h = 64;
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
      // The colour bytes vary along the frame, so a shifted or mirrored picture would not match.
      // Pixel 1 (bytes 4 to 7) gets 5, 7, 8 and then alpha 255, or 1 in the translucent case,
      // where alpha counts up pixel by pixel and wraps after 255.
      frame[i] = i % 4 == 3 ? (c.opaque ? 255 : static_cast<uint8_t>(i / 4)) : static_cast<uint8_t>(i * 7 / 5);
    }
    Pipeline pipeline;
    tavio::PipelineProbe::StopWorker(pipeline);
    pipeline.Update([&](PipelineConfig& config) {
      config.width = w;
      config.height = h;
      // Applied after the base size, so that a case can override it, as "larger output" does with
      // the width.
      c.edit(config);
    });
    pipeline.AttachSource(1);
    pipeline.OnFrame(1, frame.data(), w, h, w * 4, 0);
    ASSERT_TRUE(tavio::PipelineProbe::RenderActive(pipeline)) << c.name;
    Image emitted;
    const uint8_t* shown = nullptr;
    pipeline.ReadPreview([&](const Image& preview) {
      emitted = preview;
      // Kept only to compare addresses: the copy in emitted has a buffer of its own and could not
      // tell whether the preview shares the source's frame.
      shown = preview.pixels.data();
    });
    const std::shared_ptr<tavio::Source> source = pipeline.FindSource(1);
    EXPECT_EQ(shown == source->latest.image->pixels.data(), c.shared) << c.name;

    Image input;
    input.Resize(w, h);
    std::copy(frame.begin(), frame.end(), input.pixels.begin());
    // Renders the same pixels again from a separate image through the full steps. This has to come
    // after the address check, since it replaces the preview that RenderActive left.
    tavio::PipelineProbe::ProcessAndEmit(pipeline, input, pipeline.config(), pipeline.config_version());
    Image stepped;
    pipeline.ReadPreview([&](const Image& preview) { stepped = preview; });
    EXPECT_EQ(emitted.width, stepped.width) << c.name;
    EXPECT_EQ(emitted.height, stepped.height) << c.name;
    EXPECT_TRUE(emitted.pixels == stepped.pixels) << c.name;
  }
}
