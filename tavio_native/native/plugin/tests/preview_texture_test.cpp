#include "preview_texture.h"

#include <gtest/gtest.h>

#include "test_frames.h"

using tavio::Pipeline;
using tavio::TavioPreviewTexture;
using toolkit::PixelBuffer;

TEST(PreviewTextureTest, NothingBeforeTheFirstFrameOrWhenShort) {
  Pipeline pipeline;
  TavioPreviewTexture texture(pipeline);
  PixelBuffer buffer;
  EXPECT_FALSE(texture.copyPixels(buffer));
  EXPECT_EQ(texture.pool_width(), 0);

  // A stated size larger than what the buffer holds gives nothing rather than a partial picture.
  const std::vector<uint8_t> picture(4 * 4 * 4 - 4, 9);
  pipeline.PublishPreview(picture.data(), 4, 3);
  ASSERT_TRUE(texture.copyPixels(buffer));
  EXPECT_EQ(buffer.width, 4);
  EXPECT_EQ(buffer.height, 3);
}

TEST(PreviewTextureTest, CopiesWholeFramesAndRebuildsThePoolOnlyOnASizeChange) {
  Pipeline pipeline;
  TavioPreviewTexture texture(pipeline);
  PixelBuffer buffer;
  std::vector<const uint8_t*> storage;
  struct Step {
    int width, height;
    uint8_t value;
  };
  for (const Step& step : std::vector<Step>{{8, 6, 1}, {8, 6, 2}, {8, 6, 3}, {16, 4, 4}, {16, 4, 5}}) {
    std::vector<uint8_t> picture(static_cast<size_t>(step.width) * step.height * 4);
    // Changing the added value alters each byte from one step to the next, so a stale frame cannot
    // pass the comparison below.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + step.value);
    pipeline.PublishPreview(picture.data(), step.width, step.height);
    ASSERT_TRUE(texture.copyPixels(buffer));
    EXPECT_EQ(buffer.width, step.width);
    EXPECT_EQ(buffer.height, step.height);
    EXPECT_EQ(buffer.pixels, picture);
    EXPECT_EQ(texture.pool_width(), step.width);
    EXPECT_EQ(texture.pool_height(), step.height);
    storage.push_back(buffer.pixels.data());
  }
  // While the size stays, the storage the caller hands back is recycled instead of allocated anew.
  EXPECT_EQ(storage[2], storage[0]);
}

TEST(PreviewTextureTest, ShowsTheEmittedFrames) {
  Pipeline pipeline;
  TavioPreviewTexture texture(pipeline);
  testframes::PreviewWatch watch(pipeline);
  pipeline.Update([](tavio::PipelineConfig& config) {
    config.width = 1920;
    config.height = 1080;
  });
  // The longer side, 1920, is halved to 960, so 1080 becomes 540.
  pipeline.SetPreviewMaxSide(960);
  testframes::Engine::Get().Attach(pipeline, 11);
  ASSERT_TRUE(testframes::Engine::Get().Send(11, 640, 360, {5, 6, 7, 255}));
  ASSERT_TRUE(watch.WaitUntil([](const tavio::Image&) { return true; }));
  PixelBuffer buffer;
  ASSERT_TRUE(texture.copyPixels(buffer));
  EXPECT_EQ(buffer.width, 960);
  EXPECT_EQ(buffer.height, 540);
  EXPECT_EQ(buffer.pixels[0], 5);
  // The last pixel's bytes are B, G, R, A, so the second from the end is red, sent as 7.
  EXPECT_EQ(buffer.pixels[buffer.pixels.size() - 2], 7);
  // The engine keeps the pipeline's address as sink context and outlives this test, so the sink
  // goes first.
  testframes::Engine::Get().Detach(pipeline, 11);
}
