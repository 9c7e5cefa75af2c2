/*
 * Drives the pipeline through its public calls and reads back what it stored: sources, incoming
 * frames, configuration, pictures and the preview buffer. Each test builds its own pipeline, so
 * ids and version counts start afresh. Frames go in either straight through OnFrame, where the
 * test controls the row pitch, or through the shared test engine, which must be detached from a
 * pipeline before that pipeline ends. No output is rendered and compared here; the checks stop at
 * stored state and statistics.
 */
#include "pipeline.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_frames.h"

using tavio::Pipeline;
using tavio::PipelineConfig;

namespace {

// A frame whose byte at (row, byte) is row * 50 + byte, with `pad` extra bytes after each row.
std::vector<uint8_t> PaddedFrame(int width, int height, int pad) {
  // For the 3 x 2 frame with 8 bytes of padding the pitch is 20, and byte 2 of row 1 holds 52. The
  // filler 0xEE (238) is larger than any picture byte there (at most 61), so padding copied by
  // mistake shows up.
  const int pitch = width * 4 + pad;
  std::vector<uint8_t> data(static_cast<size_t>(pitch) * height, 0xEE);
  for (int row = 0; row < height; ++row) {
    for (int b = 0; b < width * 4; ++b) data[row * pitch + b] = static_cast<uint8_t>(row * 50 + b);
  }
  return data;
}

}  // namespace

TEST(PipelineTest, ActiveSourceFollowsAttachAndDetach) {
  Pipeline pipeline;
  EXPECT_EQ(pipeline.active_source(), -1);
  pipeline.AttachSource(7);
  EXPECT_EQ(pipeline.active_source(), 7);  // the first source becomes active
  pipeline.AttachSource(3);
  pipeline.AttachSource(5);
  EXPECT_EQ(pipeline.active_source(), 7);  // later ones do not take over
  // Sources 3 and 5 remain, so this tells the smallest id apart from the one attached last.
  // Detaching 5 below, which is not active, must then change nothing.
  pipeline.DetachSource(7);
  EXPECT_EQ(pipeline.active_source(), 3);  // the smallest remaining id
  pipeline.DetachSource(5);
  EXPECT_EQ(pipeline.active_source(), 3);
  pipeline.SetActiveSource(99);  // need not be attached
  EXPECT_EQ(pipeline.active_source(), 99);
  pipeline.SetActiveSource(3);
  pipeline.DetachSource(3);
  EXPECT_EQ(pipeline.active_source(), -1);
  EXPECT_EQ(pipeline.FindSource(3), nullptr);
}

TEST(PipelineTest, AttachingTwiceKeepsTheSource) {
  Pipeline pipeline;
  pipeline.AttachSource(1);
  // Holding this pointer keeps the first source alive, so a replacement could not reuse its
  // address and pass the comparison below.
  auto first = pipeline.FindSource(1);
  pipeline.AttachSource(1);
  EXPECT_EQ(pipeline.FindSource(1), first);
}

TEST(PipelineTest, OnFrameCopiesRowsTightly) {
  Pipeline pipeline;
  pipeline.AttachSource(4);
  const int w = 3, h = 2, pad = 8;
  const std::vector<uint8_t> frame = PaddedFrame(w, h, pad);
  pipeline.OnFrame(4, frame.data(), w, h, w * 4 + pad, 90);
  auto source = pipeline.FindSource(4);
  ASSERT_NE(source, nullptr);
  // The pipeline has a worker thread of its own, so the source's fields are read under the
  // source's lock.
  std::lock_guard guard(source->lock);
  ASSERT_NE(source->latest.image, nullptr);
  const tavio::Image& image = *source->latest.image;
  EXPECT_EQ(image.width, w);
  EXPECT_EQ(image.height, h);
  EXPECT_EQ(source->latest.rotation, 90);
  EXPECT_FALSE(source->latest.opaque);
  EXPECT_EQ(source->sequence, 1u);
  EXPECT_NE(source->last_frame_time, 0);
  EXPECT_EQ(source->in_fps, 0);  // needs a second frame
  ASSERT_EQ(image.pixels.size(), static_cast<size_t>(w * h * 4));
  for (int row = 0; row < h; ++row) {
    for (int b = 0; b < w * 4; ++b) {
      // The stored rows are 12 bytes apart, not the 20 of the input, so row 1 starts at byte 12.
      ASSERT_EQ(image.pixels[row * w * 4 + b], static_cast<uint8_t>(row * 50 + b)) << row << "," << b;
    }
  }
}

TEST(PipelineTest, OnFrameDropsUnknownIdsAndEmptyFrames) {
  Pipeline pipeline;
  pipeline.AttachSource(1);
  const std::vector<uint8_t> frame = PaddedFrame(2, 2, 0);
  // In turn: an id never attached, a zero width and a negative height. None may advance the
  // sequence, store an image or create a source for id 2.
  pipeline.OnFrame(2, frame.data(), 2, 2, 8, 0);
  pipeline.OnFrame(1, frame.data(), 0, 2, 8, 0);
  pipeline.OnFrame(1, frame.data(), 2, -1, 8, 0);
  auto source = pipeline.FindSource(1);
  EXPECT_EQ(source->sequence, 0u);
  EXPECT_EQ(source->latest.image, nullptr);
  EXPECT_EQ(pipeline.FindSource(2), nullptr);
}

TEST(PipelineTest, InputRateAndStaleness) {
  Pipeline pipeline;
  testframes::Engine& engine = testframes::Engine::Get();
  engine.Attach(pipeline, 1);
  ASSERT_TRUE(engine.Send(1, 4, 2, {1, 2, 3, 4}));
  // A rate needs a measurable interval between two frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(engine.Send(1, 4, 2, {1, 2, 3, 4}));
  tavio::PipelineStats stats = pipeline.stats();
  EXPECT_GT(stats.in_fps, 0);
  EXPECT_EQ(stats.source_width, 4);
  EXPECT_EQ(stats.source_height, 2);
  EXPECT_EQ(stats.active_source, 1);
  // A source silent for more than 1.5 s reports no input rate.
  std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  EXPECT_EQ(pipeline.stats().in_fps, 0);
  // Only the rate goes stale; the last known size stays.
  EXPECT_EQ(pipeline.stats().source_width, 4);
  engine.Detach(pipeline, 1);
}

TEST(PipelineTest, InputRateOfFramesArrivingInPairs) {
  // Two frames back to back every 60 ms: 33 frames a second on average, whatever the bursts.
  Pipeline pipeline;
  testframes::Engine& engine = testframes::Engine::Get();
  engine.Attach(pipeline, 1);
  // The 24 frames take about 0.72 s, which gives the 33 a second. A rate taken from the tiny gap
  // inside a pair alone would overshoot the upper bound of 100.
  for (int pair = 0; pair < 12; ++pair) {
    ASSERT_TRUE(engine.Send(1, 4, 2, {1, 2, 3, 4}));
    ASSERT_TRUE(engine.Send(1, 4, 2, {1, 2, 3, 4}));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  const double rate = pipeline.stats().in_fps;
  EXPECT_GT(rate, 5);
  EXPECT_LT(rate, 100);
  engine.Detach(pipeline, 1);
}

TEST(PipelineTest, UpdateNormalisesSizeAndRate) {
  struct Case {
    int width, height, fps;
    int expectWidth, expectHeight, expectFps;
  };
  // Sizes come down to a multiple of 4 (1283 to 1280, 67 to 64) and are at least 64; rates are
  // held between 1 and 120.
  for (const Case& c : std::vector<Case>{{1000, 30, 30, 1000, 64, 30},
                                         {1283, 721, 0, 1280, 720, 1},
                                         {64, 67, 500, 64, 64, 120},
                                         {-8, 0, -3, 64, 64, 1},
                                         {1920, 1080, 120, 1920, 1080, 120}}) {
    Pipeline pipeline;
    const uint64_t before = pipeline.config_version();
    pipeline.Update([&](PipelineConfig& config) {
      config.width = c.width;
      config.height = c.height;
      config.fps = c.fps;
    });
    const PipelineConfig config = pipeline.config();
    EXPECT_EQ(config.width, c.expectWidth) << c.width;
    EXPECT_EQ(config.height, c.expectHeight) << c.height;
    EXPECT_EQ(config.fps, c.expectFps) << c.fps;
    // Correcting the values counts as part of the same update: one call, one version step.
    EXPECT_EQ(pipeline.config_version(), before + 1);
  }
}

TEST(PipelineTest, ImagesAreStoredAsOpaqueBgra) {
  Pipeline pipeline;
  // Two pixels in R, G, B, A order. The first, 10, 20, 30, 40, must come back as 30, 20, 10, 255:
  // channels swapped and the given alpha dropped.
  const std::vector<uint8_t> rgba{10, 20, 30, 40, 50, 60, 70, 0};
  pipeline.SetBackgroundImage(rgba, 2, 1);
  EXPECT_EQ(pipeline.background_version(), 1u);
  const tavio::Image background = pipeline.background_image();
  EXPECT_EQ(background.width, 2);
  EXPECT_EQ(background.pixels, (std::vector<uint8_t>{30, 20, 10, 255, 70, 60, 50, 255}));

  pipeline.SetBackgroundImage(rgba, 2, 2);  // too few bytes: cleared, version still moves on
  EXPECT_TRUE(pipeline.background_image().pixels.empty());
  EXPECT_EQ(pipeline.background_version(), 2u);

  // One pixel needs 4 of the 8 bytes; surplus bytes are accepted and ignored.
  pipeline.SetPlaceholder(rgba, 1, 1);
  EXPECT_EQ(pipeline.placeholder().pixels, (std::vector<uint8_t>{30, 20, 10, 255}));
  pipeline.SetPlaceholder(rgba, 0, 1);
  EXPECT_TRUE(pipeline.placeholder().pixels.empty());
}

TEST(PipelineTest, PreviewSettingsAndBuffer) {
  Pipeline pipeline;
  EXPECT_TRUE(pipeline.preview_enabled());
  EXPECT_EQ(pipeline.preview_max_side(), 0);
  // Negative limits are stored as 0, the same value as the default.
  for (auto [given, stored] : std::vector<std::pair<int64_t, int32_t>>{{-5, 0}, {0, 0}, {1, 1}, {960, 960}}) {
    pipeline.SetPreviewMaxSide(given);
    EXPECT_EQ(pipeline.preview_max_side(), stored) << given;
  }
  int calls = 0;
  pipeline.SetPreviewCallback([&] { ++calls; });
  const std::vector<uint8_t> picture(2 * 2 * 4, 7);
  // The count is checked straight after this, so the callback has to run before PublishPreview
  // returns.
  pipeline.PublishPreview(picture.data(), 2, 2);
  EXPECT_EQ(calls, 1);
  pipeline.ReadPreview([&](const tavio::Image& preview) {
    EXPECT_EQ(preview.width, 2);
    EXPECT_EQ(preview.pixels, picture);
  });
  // An empty function removes the callback, and publishing without one must still work.
  pipeline.SetPreviewCallback({});
  pipeline.PublishPreview(picture.data(), 2, 2);
  EXPECT_EQ(calls, 1);
}

TEST(PipelineTest, PartsNotYetPresentFailWithAMessage) {
  Pipeline pipeline;
  std::string error;
  // A failed load has to do both: return false and fill in the message.
  EXPECT_FALSE(pipeline.LoadSegmenter("", &error));
  EXPECT_FALSE(error.empty());
  const tavio::PipelineStats stats = pipeline.stats();
  EXPECT_FALSE(stats.recording);
  EXPECT_FALSE(stats.segmenter);
  EXPECT_FALSE(stats.vcam_running);
}
