// The worker thread: takes the active source's frames and turns them into output frames.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "pipeline.h"
#include "steady_nanos.h"
#include "tavio/image/compose.h"
#include "tavio/image/effects.h"
#include "tavio/image/geometry.h"
#include "tavio/image/keying.h"

namespace tavio {

namespace {

constexpr int64_t kMillis = 1000 * 1000;
// Longer than kRepeatNanos, so one wait that times out after an emit is already enough for a
// stalled source's frame to be repeated.
constexpr auto kWaitLimit = std::chrono::milliseconds(200);
// A stalled source's last frame is sent again this often, so the output stays alive.
constexpr int64_t kRepeatNanos = 180 * kMillis;
// Without output for this long the placeholder is sent while the virtual camera runs...
constexpr int64_t kPlaceholderNanos = 1500 * kMillis;
// ...and backdating the emit time by this much repeats it every 200 ms.
constexpr int64_t kPlaceholderBackdateNanos = 1300 * kMillis;
constexpr int64_t kSecondNanos = 1000 * kMillis;

// Column x1 and row y1 are left out, and an empty range draws nothing. There is no clipping here:
// callers pass coordinates already inside the image.
void FillRect(Image& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t pixel[4]) {
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* p = image.row(y) + static_cast<size_t>(x0) * 4;
    for (int32_t x = x0; x < x1; ++x, p += 4) std::memcpy(p, pixel, 4);
  }
}

// Orient would copy a frame at these settings unchanged.
bool KeepsOrientation(int32_t rotation, bool mirror, bool flip) {
  // The remainder keeps the sign in C++, hence the second step: -90 becomes 270 and 450 becomes
  // 90.
  const int32_t r = (rotation % 360 + 360) % 360;
  return r != 90 && r != 180 && r != 270 && !mirror && !flip;
}

}  // namespace

bool Pipeline::TakeFrame(Source& source, uint64_t& last_sequence, SourceFrame& frame) {
  std::lock_guard guard(source.lock);
  if (source.sequence == last_sequence || !source.latest.image) return false;
  last_sequence = source.sequence;
  frame = source.latest;
  return true;
}

void Pipeline::Loop() {
  int64_t last_emit = SteadyNanos();
  uint64_t last_sequence = 0;
  int64_t last_active = -1;
  while (running_.load()) {
    {
      std::unique_lock guard(wake_lock_);
      wake_.wait_for(guard, kWaitLimit, [this] { return wake_flag_ || !running_.load(); });
      wake_flag_ = false;
    }
    if (!running_.load()) break;

    PipelineConfig config;
    uint64_t version = 0;
    {
      std::lock_guard guard(config_lock_);
      config = config_;
      version = config_version_;
    }
    if (version != color_version_) {
      color_.Configure(config.adjust);
      color_version_ = version;
    }

    const int64_t active = active_.load();
    if (active != last_active) {
      last_active = active;
      last_sequence = 0;
      auto_frame_ = NormRect{};
    }
    const std::shared_ptr<Source> source = FindSource(active);

    const int64_t t0 = SteadyNanos();
    if (source && TakeFrame(*source, last_sequence, taken_)) {
      Render(taken_, config);
      last_emit = SteadyNanos();
      const double ms = static_cast<double>(last_emit - t0) / 1e6;
      std::lock_guard guard(stats_lock_);
      process_ms_ = process_ms_ == 0 ? ms : 0.9 * process_ms_ + 0.1 * ms;
    } else if (source && last_sequence != 0 && t0 - last_emit > kRepeatNanos) {
      Render(taken_, config);
      last_emit = SteadyNanos();
    } else if (t0 - last_emit > kPlaceholderNanos) {
      // Also while the camera reconnects, so that the picture is there as soon as it is back.
      if (vcam_.active()) {
        RenderPlaceholder(config);
        EmitOutput();
        last_emit = SteadyNanos() - kPlaceholderBackdateNanos;
      }
    }
  }
}

void Pipeline::Render(const SourceFrame& frame, const PipelineConfig& config) {
  if (PassesThrough(frame, config)) {
    Emit(frame.image);
    return;
  }
  Process(*frame.image, frame.rotation, config);
  ComposePip(config);
  EmitOutput();
}

// Every step would leave the frame as it is: same size, whole and upright, no effect, no
// picture in picture, no overlay, and opaque (the scaler makes alpha 255).
bool Pipeline::PassesThrough(const SourceFrame& frame, const PipelineConfig& config) {
  const Image& image = *frame.image;
  if (!frame.opaque || image.width != config.width || image.height != config.height ||
      !KeepsOrientation(frame.rotation + config.rotation, config.mirror, config.flip) || config.chroma.enabled ||
      config.backgroundMode != 0 || config.autoFrame || config.lowLight || config.beautify > 0 ||
      !color_.changes_nothing() || config.adjust.sharpness > 0 || config.adjust.vignette > 0 ||
      (config.pipSource >= 0 && config.pipSource != active_.load())) {
    return false;
  }
  const Mapping m = ComputeMapping(image.width, image.height, config.crop, config.fit, config.width, config.height);
  if (m.sx != 0 || m.sy != 0 || m.sw != static_cast<float>(image.width) || m.sh != static_cast<float>(image.height) ||
      m.dx != 0 || m.dy != 0 || m.dw != config.width || m.dh != config.height) {
    return false;
  }
  std::lock_guard guard(assets_lock_);
  return overlay_.width <= 0 || overlay_.height <= 0 || overlay_.rgba.empty();
}

void Pipeline::Process(const Image& frame, int32_t frame_rotation, const PipelineConfig& config) {
  // An upright frame is scaled from where it is: its oriented copy would be the same bytes.
  const bool upright = KeepsOrientation(frame_rotation + config.rotation, config.mirror, config.flip);
  if (!upright) {
    Orient(frame.pixels.data(), frame.width, frame.height, frame.width * 4, frame_rotation + config.rotation,
           config.mirror, config.flip, oriented_);
  }
  const Image& oriented = upright ? frame : oriented_;

  const bool wants_person = (!config.chroma.enabled && config.backgroundMode != 0) || config.autoFrame;
  bool segmenting = wants_person && StartSegmenting(oriented);
  bool segmented = false;
  NormRect crop = config.crop;
  if (config.autoFrame && segmenting) {
    // The crop follows this frame's person, so nothing can go ahead of the mask.
    segmented = FinishSegmenting();
    segmenting = false;
    if (segmented) {
      UpdateAutoFrame(person_mask_, config.autoFramePadding, config.width, config.height, oriented.width,
                      oriented.height, auto_frame_);
      crop = auto_frame_;
    }
  }

  output_.Resize(config.width, config.height);
  CropScale(oriented, crop, config.fit, output_);

  if (config.lowLight) {
    const float mean = MeanLuma(output_);
    const float target = mean < 0.02f ? 1.0f : std::max(std::min(0.42f / mean, 2.6f), 1.0f);
    gain_ += (target - gain_) * 0.05f;
    ApplyGain(output_, gain_);
  } else {
    gain_ = 1.0f;
  }

  bool beautified = false;
  if (config.chroma.enabled) {
    const PipelineConfig::Chroma& c = config.chroma;
    ChromaKeyMask(output_, ChromaKey{c.color.r, c.color.g, c.color.b, c.threshold, c.smoothness, c.spill},
                  key_mask_);
    // The blur is of the picture with the key colour's spill taken off.
    if (config.backgroundMode == 1) BlurBackground(config);
    CompositeBackground(config);
  } else if (config.backgroundMode != 0 && (segmenting || segmented)) {
    // While the segmenter works: the blurred background (of the picture before beautify, as it
    // shows it) and beautify, which smooths the person's skin and never a background put in.
    if (config.backgroundMode == 1) BlurBackground(config);
    if (config.beautify > 0) {
      Beautify(config.beautify);
      beautified = true;
    }
    if (segmenting) {
      segmented = FinishSegmenting();
      segmenting = false;
    }
    if (segmented) {
      // The person mask covers the whole oriented frame; it is taken through the same crop and
      // fit as the picture, at half the output size (the composite enlarges it on the fly).
      const Mapping mapping =
          ComputeMapping(oriented.width, oriented.height, crop, config.fit, config.width, config.height);
      CropScaleGray(person_mask_, mapping, oriented.width, oriented.height, config.width, config.height,
                    std::max(1, config.width / 2), std::max(1, config.height / 2), key_mask_);
      CompositeBackground(config);
    }
  }

  if (config.beautify > 0 && !beautified) Beautify(config.beautify);

  color_.Apply(output_);
  if (config.adjust.sharpness > 0) Sharpen(output_, config.adjust.sharpness, sharpen_scratch_);
  if (config.adjust.vignette > 0) Vignette(output_, config.adjust.vignette);
}

void Pipeline::ComposePip(const PipelineConfig& config) {
  if (config.pipSource < 0 || config.pipSource == active_.load()) return;
  const std::shared_ptr<Source> source = FindSource(config.pipSource);
  if (!source) return;
  // Sequence 0 is before any frame, so whatever frame the source has is taken.
  uint64_t no_sequence = 0;
  if (!TakeFrame(*source, no_sequence, pip_frame_)) return;
  const Image* pip = pip_frame_.image.get();
  if (!KeepsOrientation(pip_frame_.rotation, false, false)) {
    Orient(pip->pixels.data(), pip->width, pip->height, pip->width * 4, pip_frame_.rotation, false, false,
           pip_oriented_);
    pip = &pip_oriented_;
  }

  const int32_t W = output_.width;
  const int32_t H = output_.height;
  const int32_t pw = std::max(static_cast<int32_t>(static_cast<float>(W) * config.pipRect.w), 16);
  const int32_t ph = std::max(static_cast<int32_t>(static_cast<int64_t>(pw) * pip->height / pip->width), 16);
  const int32_t px = static_cast<int32_t>(static_cast<float>(W) * config.pipRect.x);
  const int32_t py = std::min(static_cast<int32_t>(static_cast<float>(H) * config.pipRect.y), H - ph);

  const int32_t border = std::max(H / 360, 1);
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
  FillRect(output_, std::max(px - border, 0), std::max(py - border, 0), std::min(px + pw + border, W),
           std::min(py + ph + border, H), kWhite);
  ScaleInto(*pip, output_, px, py, pw, ph);
}

void Pipeline::EmitOutput() {
  {
    std::lock_guard guard(assets_lock_);
    if (overlay_.width > 0 && overlay_.height > 0 && !overlay_.rgba.empty()) {
      BlendRgba(overlay_.rgba.data(), overlay_.width, overlay_.height, overlay_.x, overlay_.y, overlay_.opacity,
                output_);
    }
  }
  Emit(ImageStoragePool::Share(output_storage_, std::move(output_)));
  output_ = Image{};
  output_storage_->TakeInto(output_);
}

void Pipeline::Emit(const std::shared_ptr<Image>& frame) {
  // Never waits for the extension: a full queue or a session being re-established drops the frame.
  vcam_.Send(*frame);

  // Only a copy, and none while not recording: a frame the encoder is not ready for is dropped,
  // so recording never holds the output back.
  recorder_.WriteVideo(*frame);

  if (preview_enabled_.load()) {
    const int32_t W = frame->width;
    const int32_t H = frame->height;
    const int32_t max_side = preview_max_side_.load();
    if (max_side > 0 && max_side < std::max(W, H)) {
      const float s = static_cast<float>(max_side) / static_cast<float>(std::max(W, H));
      const int32_t pw = std::max(static_cast<int32_t>(static_cast<float>(W) * s) & ~1, 2);
      const int32_t ph = std::max(static_cast<int32_t>(static_cast<float>(H) * s) & ~1, 2);
      preview_scaled_.Resize(pw, ph);
      CropScale(*frame, NormRect{}, FitMode::stretch, preview_scaled_);
      PublishPreview(preview_scaled_.pixels.data(), pw, ph);
    } else {
      // The emitted frame itself: it is never changed once out.
      PublishPreview(frame);
    }
  }

  // Let go of after the lock: as its last holder, this gives its storage back to its pool.
  std::shared_ptr<Image> previous;
  {
    std::lock_guard guard(snapshot_lock_);
    previous = std::exchange(last_emitted_, frame);
  }

  const int64_t now = SteadyNanos();
  std::lock_guard guard(stats_lock_);
  if (window_start_ == 0) window_start_ = now;
  ++window_frames_;
  if (now - window_start_ >= kSecondNanos) {
    out_fps_ = static_cast<double>(window_frames_) * 1e9 / static_cast<double>(now - window_start_);
    window_frames_ = 0;
    window_start_ = now;
  }
}

void Pipeline::BlurBackground(const PipelineConfig& config) {
  BlurSmall(output_, 4, std::max(config.backgroundBlur, 1), background_small_, background_tmp_);
}

void Pipeline::CompositeBackground(const PipelineConfig& config) {
  if (config.backgroundMode == 1) {
    CompositeEnlarged(background_small_, key_mask_, output_);
  } else {
    Composite(BackgroundFor(config), key_mask_, output_);
  }
}

void Pipeline::Beautify(float amount) {
  SkinMask(output_, skin_mask_);
  BlurSmall(output_, 2, 3, beautify_small_, beautify_tmp_);
  BlendMaskedEnlarged(beautify_small_, skin_mask_, amount * 0.85f, output_);
}

bool Pipeline::StartSegmenting(const Image& frame) {
  {
    std::lock_guard guard(segmenter_lock_);
    if (!segmenter_) return false;
  }
  if (!segmenter_thread_.joinable()) segmenter_thread_ = std::thread([this] { Segment(); });
  {
    std::lock_guard guard(segment_lock_);
    segment_frame_ = &frame;
  }
  segment_wake_.notify_one();
  return true;
}

bool Pipeline::FinishSegmenting() {
  std::unique_lock guard(segment_lock_);
  segment_done_.wait(guard, [this] { return segment_frame_ == nullptr; });
  return segment_found_;
}

void Pipeline::Segment() {
  std::unique_lock guard(segment_lock_);
  for (;;) {
    segment_wake_.wait(guard, [this] { return segment_frame_ != nullptr || segment_quit_; });
    if (segment_quit_) return;
    const Image& frame = *segment_frame_;
    guard.unlock();
    bool found = false;
    {
      std::lock_guard segmenter_guard(segmenter_lock_);
      found = segmenter_ && segmenter_->Run(frame, person_mask_);
    }
    guard.lock();
    segment_found_ = found;
    segment_frame_ = nullptr;
    segment_done_.notify_all();
  }
}

void Pipeline::StopSegmenting() {
  {
    std::lock_guard guard(segment_lock_);
    segment_quit_ = true;
  }
  segment_wake_.notify_all();
  if (segmenter_thread_.joinable()) segmenter_thread_.join();
}

const Image& Pipeline::BackgroundFor(const PipelineConfig& config) {
  if (config.backgroundMode == 2) {
    bool has_image = false;
    {
      std::lock_guard guard(assets_lock_);
      if (!background_.pixels.empty()) {
        if (background_cache_version_ != background_version_ || background_cache_.width != config.width ||
            background_cache_.height != config.height) {
          background_cache_.Resize(config.width, config.height);
          CropScale(background_, NormRect{}, FitMode::fill, background_cache_);
          background_cache_version_ = background_version_;
        }
        has_image = true;
      }
    }
    if (has_image) return background_cache_;
  }
  // Colour, none, and replace without an image.
  background_cache_.Resize(config.width, config.height);
  const uint8_t pixel[4] = {config.backgroundColor.b, config.backgroundColor.g, config.backgroundColor.r, 255};
  FillRect(background_cache_, 0, 0, config.width, config.height, pixel);
  background_cache_version_ = 0;
  return background_cache_;
}

void Pipeline::RenderPlaceholder(const PipelineConfig& config) {
  output_.Resize(config.width, config.height);
  // Must be released before Emit, which takes the same non-recursive lock.
  std::lock_guard guard(assets_lock_);
  if (placeholder_.pixels.empty()) {
    static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
    FillRect(output_, 0, 0, output_.width, output_.height, kBlack);
  } else {
    CropScale(placeholder_, NormRect{}, FitMode::fit, output_);
  }
}

}  // namespace tavio
