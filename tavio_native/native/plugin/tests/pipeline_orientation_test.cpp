// Pictures that are not the same under any turn or reflection, through the whole worker: where each
// part of the picture lands is computed here from the geometry alone, independently of the image
// operations. Bilinear scaling blends the pixels next to a colour boundary, so only samples clear of
// the boundaries are compared; those must be exact.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_frames.h"

using tavio::FitMode;
using tavio::Image;
using tavio::Pipeline;
using tavio::PipelineConfig;
using testframes::Bgra;
using testframes::Engine;
using testframes::PixelAt;
using testframes::PreviewWatch;

namespace {

constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kYellow{0, 255, 255, 255};
constexpr Bgra kGrey{128, 128, 128, 255};
constexpr Bgra kBlack{0, 0, 0, 255};

// Four quadrants: top-left, top-right, bottom-left, bottom-right.
using Quadrants = std::array<Bgra, 4>;
constexpr Quadrants kPicture{kRed, kGreen, kBlue, kYellow};
constexpr Quadrants kOtherPicture{kYellow, kBlue, kGreen, kRed};

Bgra QuadrantAt(const Quadrants& q, double x, double y) { return q[(y < 0.5 ? 0 : 2) + (x < 0.5 ? 0 : 1)]; }

// A frame of the quadrants, rows padded as the engine may pad them.
std::vector<uint8_t> QuadrantFrame(const Quadrants& q, int width, int height, int pitch) {
  std::vector<uint8_t> frame(static_cast<size_t>(pitch) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgra c = QuadrantAt(q, (x + 0.5) / width, (y + 0.5) / height);
      std::copy(c.begin(), c.end(), frame.begin() + static_cast<ptrdiff_t>(y) * pitch + x * 4);
    }
  }
  return frame;
}

bool SendQuadrants(int64_t id, const Quadrants& q, int width, int height, int rotation) {
  const int pitch = width * 4 + 8;
  const std::vector<uint8_t> frame = QuadrantFrame(q, width, height, pitch);
  return Engine::Get().deliver(id, frame.data(), width, height, pitch, rotation);
}

// What one output pixel must show, if it can be told exactly.
struct Expected {
  bool checked = false;
  Bgra colour{};
};

// The reference: an output pixel centre goes back through the scaling (fill crops the centre, fit
// centres the picture between black bars, stretch ignores the aspect) to a point of the oriented
// picture, then back through the orientation (the frame was turned clockwise by `rotation`, then
// mirrored left-right, then flipped top-bottom) to a point of the source. All in 0..1 coordinates.
Expected ReferencePixel(const Quadrants& q, int src_w, int src_h, int rotation, bool mirror, bool flip, FitMode fit,
                        int out_w, int out_h, int x, int y) {
  const int r = ((rotation % 360) + 360) % 360;
  const bool sideways = r == 90 || r == 270;
  const double ow = sideways ? src_h : src_w;
  const double oh = sideways ? src_w : src_h;
  const double u = x + 0.5, v = y + 0.5;
  double px = u / out_w, py = v / out_h;
  const double picture_aspect = ow / oh, output_aspect = static_cast<double>(out_w) / out_h;
  if (fit == FitMode::fill) {
    if (picture_aspect > output_aspect) {
      const double part = output_aspect / picture_aspect;
      px = (1 - part) / 2 + part * px;
    } else {
      const double part = picture_aspect / output_aspect;
      py = (1 - part) / 2 + part * py;
    }
  } else if (fit == FitMode::fit) {
    int dw = out_w, dh = out_h;
    if (picture_aspect > output_aspect) {
      dh = std::max(static_cast<int>(out_w / picture_aspect), 1);
    } else {
      dw = std::max(static_cast<int>(picture_aspect * out_h), 1);
    }
    const int dx = (out_w - dw) / 2, dy = (out_h - dh) / 2;
    if (x < dx || x >= dx + dw || y < dy || y >= dy + dh) return {true, kBlack};
    px = (u - dx) / dw;
    py = (v - dy) / dh;
  }
  // Undo the flip, the mirror, then each clockwise quarter turn: a clockwise turn sends (a, b) to
  // (1 - b, a), so a point (A, B) of the turned picture came from (B, 1 - A).
  if (flip) py = 1 - py;
  if (mirror) px = 1 - px;
  for (int turn = 0; turn < r / 90; ++turn) {
    const double a = py, b = 1 - px;
    px = a;
    py = b;
  }
  // Bilinear sampling reads the two source pixels around a point: clear of a boundary by 1.5
  // source pixels, both are of one quadrant.
  const double margin_x = 1.5 / src_w, margin_y = 1.5 / src_h;
  if (std::abs(px - 0.5) < margin_x || std::abs(py - 0.5) < margin_y) return {};
  return {true, QuadrantAt(q, px, py)};
}

// Empty when the picture matches the reference at every checked pixel; else the first difference.
std::string Mismatch(const Image& image, const Quadrants& q, int src_w, int src_h, int rotation, bool mirror, bool flip,
                     FitMode fit, int out_w, int out_h) {
  if (image.width != out_w || image.height != out_h) return "size " + std::to_string(image.width);
  int checked = 0;
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x) {
      const Expected e = ReferencePixel(q, src_w, src_h, rotation, mirror, flip, fit, out_w, out_h, x, y);
      checked += e.checked ? 1 : 0;
      if (e.checked && PixelAt(image, x, y) != e.colour) {
        std::ostringstream text;
        text << "pixel " << x << "," << y;
        return text.str();
      }
    }
  }
  // The boundaries skipped must leave most of the picture compared.
  return checked * 4 < out_w * out_h * 3 ? "only " + std::to_string(checked) + " pixels compared" : std::string();
}

}  // namespace

TEST(PipelineOrientationTest, RotationMirrorFlipAndFit) {
  // 2:1, and 1:2 when turned, into 3:2: every bar and crop falls on whole pixels.
  constexpr int src_w = 64, src_h = 32;
  constexpr int out_w = 96, out_h = 64;
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  const int64_t id = 4;
  Engine::Get().Attach(pipeline, id);
  int cases = 0;
  for (int frame_rotation : {0, 270}) {
    for (int rotation : {0, 90, 180, 270}) {
      for (bool mirror : {false, true}) {
        for (bool flip : {false, true}) {
          for (FitMode fit : {FitMode::fill, FitMode::fit, FitMode::stretch}) {
            const std::string name = "frame " + std::to_string(frame_rotation) + " rotation " +
                                     std::to_string(rotation) + " mirror " + std::to_string(mirror) + " flip " +
                                     std::to_string(flip) + " fit " + std::to_string(static_cast<int>(fit));
            pipeline.Update([&](PipelineConfig& config) {
              config.width = out_w;
              config.height = out_h;
              config.rotation = rotation;
              config.mirror = mirror;
              config.flip = flip;
              config.fit = fit;
            });
            // A grey frame emitted after the change: every frame taken after it sees the new settings.
            ASSERT_TRUE(Engine::Get().Send(id, 16, 16, kGrey));
            ASSERT_TRUE(watch.WaitUntil([&](const Image& image) {
              return PixelAt(image, image.width / 2, image.height / 2) == kGrey;
            })) << name;
            ASSERT_TRUE(SendQuadrants(id, kPicture, src_w, src_h, frame_rotation));
            const int total = frame_rotation + rotation;
            const bool good = watch.WaitUntil([&](const Image& image) {
              return PixelAt(image, image.width / 2, image.height / 2) != kGrey &&
                     Mismatch(image, kPicture, src_w, src_h, total, mirror, flip, fit, out_w, out_h).empty();
            });
            EXPECT_TRUE(good) << name << ": "
                              << Mismatch(watch.Latest(), kPicture, src_w, src_h, total, mirror, flip, fit, out_w,
                                          out_h);
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 96);
  Engine::Get().Detach(pipeline, id);
}

TEST(PipelineOrientationTest, OutputFollowsTheActiveSourceWhileBothSend) {
  constexpr int w = 48, h = 32, out_w = 96, out_h = 64;
  Pipeline pipeline;
  PreviewWatch watch(pipeline);
  testframes::SetSize(pipeline, out_w, out_h);
  const int64_t first = 1, second = 2;
  Engine::Get().Attach(pipeline, first);
  Engine::Get().Attach(pipeline, second);
  std::atomic<bool> sending{true};
  std::thread phones([&] {
    while (sending.load()) {
      SendQuadrants(first, kPicture, w, h, 0);
      SendQuadrants(second, kOtherPicture, w, h, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto shows = [&](const Quadrants& q) {
    return [&q](const Image& image) {
      return Mismatch(image, q, w, h, 0, false, false, FitMode::fill, out_w, out_h).empty();
    };
  };
  for (int64_t active : {first, second, first}) {
    const Quadrants& picture = active == first ? kPicture : kOtherPicture;
    if (active != pipeline.active_source()) pipeline.SetActiveSource(active);
    ASSERT_TRUE(watch.WaitUntil(shows(picture))) << active;
    // Several later frames, all of the active source although the other keeps sending.
    const int seen = watch.frames();
    ASSERT_TRUE(testframes::WaitFor([&] { return watch.frames() >= seen + 5; }));
    EXPECT_TRUE(shows(picture)(watch.Latest())) << active;
  }
  sending.store(false);
  phones.join();
  Engine::Get().Detach(pipeline, second);
  Engine::Get().Detach(pipeline, first);
}

TEST(PipelineOrientationTest, LowLightGainRampsTowardsItsTarget) {
  const uint8_t dark = 40;
  // Every emitted frame, in order: the centre value of each. Outlives the pipeline's worker.
  std::mutex lock;
  std::vector<int> values;
  Pipeline pipeline;
  testframes::SetSize(pipeline, 64, 64);
  pipeline.Update([](PipelineConfig& config) { config.lowLight = true; });
  pipeline.SetPreviewCallback([&] {
    pipeline.ReadPreview([&](const Image& image) {
      std::lock_guard guard(lock);
      values.push_back(PixelAt(image, 32, 32)[1]);
    });
  });
  const int64_t id = 3;
  Engine::Get().Attach(pipeline, id);
  // One frame; the worker's repeats of it step the gain on.
  ASSERT_TRUE(Engine::Get().Send(id, 32, 32, Bgra{dark, dark, dark, 255}));
  const size_t steps = 12;
  ASSERT_TRUE(testframes::WaitFor([&] {
    std::lock_guard guard(lock);
    return values.size() >= steps;
  }));
  pipeline.SetPreviewCallback({});
  Engine::Get().Detach(pipeline, id);

  // The rule: the mean luma m of the uniform frame is dark / 255; the target gain is 0.42 / m held
  // to 1..2.6; each frame moves the gain 5 % of the way there, and the curve 1 - (1 - v)^gain is
  // applied to every channel once the gain is above 1.01.
  const double m = dark / 255.0;
  const double target = std::max(std::min(0.42 / m, 2.6), 1.0);
  const auto curve = [&](double gain) {
    return gain <= 1.01 ? dark : static_cast<int>(std::lround((1 - std::pow(1 - dark / 255.0, gain)) * 255));
  };
  double gain = 1.0;
  std::lock_guard guard(lock);
  for (size_t n = 0; n < steps; ++n) {
    gain += (target - gain) * 0.05;
    EXPECT_NEAR(values[n], curve(gain), 1) << "frame " << n;
  }
  // Far from a jump to the target: the first frame is well below the target's curve.
  EXPECT_LT(values[0] + 20, curve(target));
}
