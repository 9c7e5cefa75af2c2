/*
 * Gathers what the app supplies, such as source frames, settings, pictures and snapshot or
 * recording requests, and shares it between the calling threads, the worker started by the
 * constructor and an encoder thread started by the first queued snapshot. A frame may be written
 * into storage lent by FrameTarget; OnFrame publishes it as its source's latest image and wakes
 * the worker when that source is active. State is split by topic behind separate locks, and values
 * are usually copied or moved out so that slow work runs unlocked. Shutdown finishes the queued
 * snapshots before it stops the worker, the recorder and the camera.
 */
#include "pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "save_image.h"
#include "steady_nanos.h"

namespace tavio {

namespace {

// R, G, B, A in; B, G, R with opaque alpha out. Too few bytes or no size: the empty image.
Image FromRgba(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  Image image;
  if (width < 1 || height < 1) return image;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Dividing the byte count avoids a multiplication that could overflow. A 2 x 2 picture needs 4
  // whole pixels: 15 bytes give 15 / 4 = 3 and are refused, while bytes beyond the needed 16 are
  // ignored.
  if (rgba.size() / 4 < count) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(count * 4);
  for (size_t i = 0; i < count * 4; i += 4) {
    image.pixels[i] = rgba[i + 2];
    image.pixels[i + 1] = rgba[i + 1];
    image.pixels[i + 2] = rgba[i];
    image.pixels[i + 3] = 255;
  }
  return image;
}

// Copies the rows into the image (already of their size); whether every alpha byte is 255. One
// pass: each block is checked on its way through.
bool CopyRows(const uint8_t* pixels, int32_t bytes_per_row, Image& image) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  const size_t row_bytes = static_cast<size_t>(image.width) * 4;
  // The part of a row that fills whole 16-byte blocks. For a width of 10, row_bytes is 40 and
  // whole is 32; the last 8 bytes are copied separately and their alpha bytes, 35 and 39, go into
  // tail.
  const size_t whole = row_bytes / sizeof(Bytes) * sizeof(Bytes);
  Bytes all{};
  // All bits start set, so the AND over the blocks keeps a lane at 255 only if it was 255 in every
  // block. A row too short for a block leaves the lanes untouched and tail decides alone.
  all = ~all;
  uint8_t tail = 255;
  for (int32_t y = 0; y < image.height; ++y) {
    // The row offset is computed in pointer width, since rows times stride can exceed 32 bits. The
    // stride may be larger than row_bytes; the padding is neither copied nor checked.
    const uint8_t* from = pixels + static_cast<ptrdiff_t>(y) * bytes_per_row;
    uint8_t* to = image.row(y);
    for (size_t i = 0; i < whole; i += sizeof(Bytes)) {
      Bytes v;
      // Going through memcpy makes the load valid at any address, as the caller's rows need not be
      // aligned to 16 bytes.
      std::memcpy(&v, from + i, sizeof v);
      all &= v;
      std::memcpy(to + i, &v, sizeof v);
    }
    std::memcpy(to + whole, from + whole, row_bytes - whole);
    for (size_t i = whole + 3; i < row_bytes; i += 4) tail &= from[i];
  }
  // Pixels start at multiples of 4 bytes, so the alpha bytes are lanes 3, 7, 11 and 15.
  return (all[3] & all[7] & all[11] & all[15] & tail) == 255;
}

// 1.5 seconds without a frame, after which stats() reports an input rate of 0.
constexpr int64_t kStaleSourceNanos = 1500LL * 1000 * 1000;
// The camera extension has been asked to start and is not serving yet.
constexpr char kVirtualCameraSettingUp[] = "Tavio Camera is being set up; start it again in a moment";

}  // namespace

// Sides are rounded down to a multiple of 4 and then raised to at least 64: 1283 becomes 1280, and
// 50 becomes 48 and then 64. Zero and negative sides also end at 64.
void Normalize(PipelineConfig& config) {
  config.width = std::max(config.width - config.width % 4, 64);
  config.height = std::max(config.height - config.height % 4, 64);
  config.fps = std::clamp(config.fps, 1, 120);
}

// The worker may enter Loop before the constructor returns. Members are initialised in the order
// of their declaration, so whatever Loop uses has to be declared ahead of worker_.
Pipeline::Pipeline(TavioExtensionInstaller::Post post_to_main, std::string extension_path)
    : vcam_(std::move(post_to_main), std::move(extension_path)), worker_([this] { Loop(); }) {}

Pipeline::~Pipeline() {
  {
    std::lock_guard guard(encode_lock_);
    encode_quit_ = true;
  }
  encode_wake_.notify_all();
  // The lock must be released by now, because Encode takes it again after each job. The join lasts
  // until the queued snapshots are written and their callbacks have returned.
  if (encoder_.joinable()) encoder_.join();
  StopWorker();
  StopSegmenting();
  recorder_.Stop();
  std::lock_guard guard(vcam_lock_);
  vcam_.Stop();
}

void Pipeline::StopWorker() {
  {
    std::lock_guard guard(wake_lock_);
    // Stored under wake_lock_ although it is atomic: a thread that tests it under that lock before
    // sleeping cannot miss the notification that follows.
    running_.store(false);
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Pipeline::AttachSource(int64_t id) {
  std::lock_guard guard(sources_lock_);
  // Attaching a known id again keeps its source, with its latest frame and rate.
  if (sources_.find(id) == sources_.end()) sources_.emplace(id, std::make_shared<Source>());
  if (active_.load() < 0) active_.store(id);
}

void Pipeline::DetachSource(int64_t id) {
  std::lock_guard guard(sources_lock_);
  sources_.erase(id);
  // When the active source goes, the first remaining one takes over, or -1 when none is left. A
  // call that already holds the source through FindSource can still finish with it.
  if (active_.load() == id) active_.store(sources_.empty() ? -1 : sources_.begin()->first);
}

void Pipeline::SetActiveSource(int64_t id) {
  // The id is not checked against the attached sources; for an unknown one FindSource gives null
  // and stats() reports no source size.
  active_.store(id);
  Wake();
}

void Pipeline::Wake() {
  {
    std::lock_guard guard(wake_lock_);
    wake_flag_ = true;
  }
  wake_.notify_one();
}

std::shared_ptr<Source> Pipeline::FindSource(int64_t id) const {
  std::lock_guard guard(sources_lock_);
  auto found = sources_.find(id);
  return found == sources_.end() ? nullptr : found->second;
}

// Lends the caller storage for its next frame, to be handed back through OnFrame with the same
// pointer, size and row length. Storage lent earlier and not yet delivered is reused, so a second
// call can invalidate the first pointer. Null, with bytes_per_row untouched, means an unknown
// source or an empty size.
uint8_t* Pipeline::FrameTarget(int64_t id, int32_t width, int32_t height, int32_t* bytes_per_row) {
  std::shared_ptr<Source> source = FindSource(id);
  if (!source || width <= 0 || height <= 0) return nullptr;
  Image target;
  {
    std::lock_guard guard(source->lock);
    target = std::exchange(source->target, Image{});
  }
  // The pool's lock is taken alone, never under the source's.
  if (target.pixels.empty()) source->storage->TakeInto(target);
  target.Resize(width, height);
  // Moving the vector back into the source keeps its buffer, so this pointer stays valid and
  // OnFrame can recognise it.
  uint8_t* pixels = target.pixels.data();
  *bytes_per_row = width * 4;
  std::lock_guard guard(source->lock);
  source->target = std::move(target);
  return pixels;
}

void Pipeline::OnFrame(int64_t id, const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_row,
                       int32_t rotation) {
  std::shared_ptr<Source> source = FindSource(id);
  if (!source || width <= 0 || height <= 0 || pixels == nullptr) return;
  Image next;
  {
    std::lock_guard guard(source->lock);
    Image& lent = source->target;
    // Only an exact match of pointer, size and packed rows is taken over without a copy. Any other
    // frame is copied below, and the lent storage stays with the source for later.
    if (!lent.pixels.empty() && lent.pixels.data() == pixels && lent.width == width && lent.height == height &&
        bytes_per_row == width * 4) {
      next = std::exchange(lent, Image{});
    }
  }
  bool opaque = true;  // what the engine writes into lent storage is
  if (next.pixels.empty()) {
    source->storage->TakeInto(next);
    next.Resize(width, height);
    opaque = CopyRows(pixels, bytes_per_row, next);
  }
  SourceFrame previous;  // let go of outside the lock (its storage goes back to the pool)
  {
    std::lock_guard guard(source->lock);
    previous = std::exchange(source->latest,
                             SourceFrame{ImageStoragePool::Share(source->storage, std::move(next)), rotation, opaque});
    const int64_t now = SteadyNanos();
    // The first frame only records its time. A frame with the same clock reading is left out too,
    // as a zero interval would lead to a division by zero.
    if (source->last_frame_time != 0 && now > source->last_frame_time) {
      // The intervals are averaged, not their inverses: decoders hand over frames in bursts, and
      // two frames a few microseconds apart would otherwise count as thousands of frames a second.
      const double interval = static_cast<double>(now - source->last_frame_time) / 1e9;
      // The first interval is taken as it is, later ones count for a tenth. With an average of
      // 0.040 s and a new interval of 0.020 s the result is 0.036 + 0.002 = 0.038 s, about 26.3
      // frames a second.
      source->frame_interval =
          source->frame_interval == 0 ? interval : 0.9 * source->frame_interval + 0.1 * interval;
      source->in_fps = 1 / source->frame_interval;
    }
    source->last_frame_time = now;
    ++source->sequence;
  }
  if (id == active_.load()) Wake();
}

void Pipeline::Update(const std::function<void(PipelineConfig&)>& fn) {
  int32_t width = 0;
  int32_t height = 0;
  {
    std::lock_guard guard(config_lock_);
    // Running fn under the lock lets readers see its change, the normalised sizes and the new
    // version as one step. The version rises even when fn changes nothing.
    fn(config_);
    Normalize(config_);
    ++config_version_;
    width = config_.width;
    height = config_.height;
  }
  // A session's size is fixed: a new output size means a new session, opened off this thread.
  std::lock_guard guard(vcam_lock_);
  if (vcam_wanted_ && vcam_.active()) vcam_.Resize(width, height);
}

PipelineConfig Pipeline::config() const {
  std::lock_guard guard(config_lock_);
  return config_;
}

uint64_t Pipeline::config_version() const {
  std::lock_guard guard(config_lock_);
  return config_version_;
}

void Pipeline::SetOverlay(Overlay overlay) {
  std::lock_guard guard(assets_lock_);
  overlay_ = std::move(overlay);
}

Overlay Pipeline::overlay() const {
  std::lock_guard guard(assets_lock_);
  return overlay_;
}

void Pipeline::SetBackgroundImage(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  // Converted before the lock is taken, so readers don't wait for it. Bytes that do not fit the
  // size give the empty image, which still replaces the old background and raises the version.
  Image image = FromRgba(rgba, width, height);
  std::lock_guard guard(assets_lock_);
  background_ = std::move(image);
  ++background_version_;
}

Image Pipeline::background_image() const {
  std::lock_guard guard(assets_lock_);
  return background_;
}

uint64_t Pipeline::background_version() const {
  std::lock_guard guard(assets_lock_);
  return background_version_;
}

void Pipeline::SetPlaceholder(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  Image image = FromRgba(rgba, width, height);
  std::lock_guard guard(assets_lock_);
  placeholder_ = std::move(image);
}

Image Pipeline::placeholder() const {
  std::lock_guard guard(assets_lock_);
  return placeholder_;
}

void Pipeline::SetPreviewMaxSide(int64_t max_side) {
  // Limited before the cast, so 3000000000 becomes INT32_MAX instead of wrapping; anything below 1
  // is stored as 0.
  preview_max_side_.store(max_side < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(max_side, INT32_MAX)));
}

void Pipeline::SetPreviewCallback(std::function<void()> callback) {
  std::lock_guard guard(preview_lock_);
  preview_callback_ = std::move(callback);
}

// The rows must be packed, width x height x 4 bytes in total. They are copied, so the caller may
// reuse its buffer afterwards.
void Pipeline::PublishPreview(const uint8_t* bgra, int32_t width, int32_t height) {
  auto frame = std::make_shared<Image>();
  frame->width = width;
  frame->height = height;
  frame->pixels.assign(bgra, bgra + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  PublishPreview(std::move(frame));
}

void Pipeline::PublishPreview(std::shared_ptr<Image> frame) {
  std::function<void()> callback;
  {
    std::lock_guard guard(preview_lock_);
    preview_ = std::move(frame);
    callback = preview_callback_;
  }
  // Called on a copy after the lock is released, so the callback may itself call ReadPreview,
  // which takes the same lock.
  if (callback) callback();
}

void Pipeline::ReadPreview(const std::function<void(const Image&)>& reader) const {
  static const Image kNone;
  std::lock_guard guard(preview_lock_);
  // The reader runs under the lock: the image cannot be replaced meanwhile, but publishing waits
  // for it, so it should be brief. Without a preview it gets an empty image.
  reader(preview_ ? *preview_ : kNone);
}

VirtualCameraStatus Pipeline::virtual_camera_status() const {
  // Only what the camera last saw: the extension is never asked from here.
  VirtualCameraStatus status;
  std::lock_guard guard(vcam_lock_);
  status.registered = vcam_.registered();
  status.loaded = vcam_.Load();
  status.running = vcam_.running();
  status.connected = vcam_.running() && vcam_.connected();
  status.awaiting_approval = !status.registered && vcam_.awaiting_approval();
  status.extension_path = vcam_.extension_path;
  status.error = vcam_.error;
  return status;
}

int64_t Pipeline::RegisterVirtualCamera(bool install) {
  std::lock_guard guard(vcam_lock_);
  return vcam_.Register(install);
}

int64_t Pipeline::RequestCameraDriver(bool ask_again) {
  std::lock_guard guard(vcam_lock_);
  return vcam_.RequestDriver(ask_again);
}

// Registers the camera first if needed, then starts it at the configured size. An empty message
// means no step has failed so far, and only then does the next one run. The size is read before
// vcam_lock_ is taken, so the two locks are not nested.
bool Pipeline::StartVirtualCamera(std::string* error) {
  int32_t width = 0;
  int32_t height = 0;
  {
    std::lock_guard guard(config_lock_);
    width = config_.width;
    height = config_.height;
  }
  std::string message;
  {
    std::lock_guard guard(vcam_lock_);
    // A wanted session needs nothing more, even while it reconnects.
    if (vcam_.active()) {
      vcam_wanted_ = true;
      return true;
    }
    if (!vcam_.IsRegistered()) {
      const int64_t code = vcam_.Register(true);
      if (code < 0) {
        char text[64];
        // A negative code prints as its 64-bit two's complement, so -1 gives sixteen F digits.
        // That longest text has 53 characters and fits the buffer.
        std::snprintf(text, sizeof text, "Tavio Camera registration failed (0x%08llX)",
                      static_cast<unsigned long long>(code));
        message = text;
      } else if (!vcam_.IsRegistered()) {
        // Nothing waits for the extension: the user starts again once the device exists.
        message = kVirtualCameraSettingUp;
      }
    }
    if (message.empty() && !vcam_.Start(width, height)) {
      message = "Tavio Camera is already in use by another Tavio window";
    }
    if (message.empty()) {
      vcam_wanted_ = true;
      return true;
    }
  }
  if (error != nullptr) *error = message;
  return false;
}

void Pipeline::StopVirtualCamera() {
  std::lock_guard guard(vcam_lock_);
  vcam_wanted_ = false;
  vcam_.Stop();
}

bool Pipeline::StartRecording(const RecordOptions& options, std::string* error) {
  // The output size replaces whatever the options hold, while their frame rate is kept if it is
  // positive.
  RecordOptions sized = options;
  {
    std::lock_guard guard(config_lock_);
    sized.width = config_.width;
    sized.height = config_.height;
    if (sized.fps <= 0) sized.fps = config_.fps;
  }
  return recorder_.Start(sized, error);
}

bool Pipeline::Snapshot(const std::string& path, std::string* error) {
  std::shared_ptr<const Image> frame;
  {
    std::lock_guard guard(snapshot_lock_);
    // Sharing the frame keeps it alive while it is saved on the calling thread, without holding up
    // whoever sets the next one.
    frame = last_emitted_;
  }
  if (!frame || frame->width <= 0 || frame->height <= 0) {
    if (error != nullptr) *error = "No frame yet";
    return false;
  }
  return SaveImage(*frame, path, error);
}

// The callback runs on the calling thread when there is no frame, otherwise on the encoder thread
// once saving has succeeded or failed.
void Pipeline::SnapshotAsync(const std::string& path, std::function<void(bool, const std::string&)> done) {
  std::shared_ptr<const Image> frame;
  {
    std::lock_guard guard(snapshot_lock_);
    frame = last_emitted_;
  }
  if (!frame || frame->width <= 0 || frame->height <= 0) {
    done(false, "No frame yet");
    return;
  }
  std::lock_guard guard(encode_lock_);
  // The job holds the frame of the moment of the request, however long it waits in the queue.
  encode_jobs_.push_back([frame, path, done = std::move(done)] {
    std::string error;
    const bool ok = SaveImage(*frame, path, &error);
    done(ok, error);
  });
  // Checked under encode_lock_, so two simultaneous first requests cannot both start the thread.
  if (!encoder_.joinable()) encoder_ = std::thread([this] { Encode(); });
  encode_wake_.notify_one();
}

// Every snapshot asked for is written, also those still waiting when the pipeline ends.
void Pipeline::Encode() {
  std::unique_lock guard(encode_lock_);
  for (;;) {
    encode_wake_.wait(guard, [this] { return encode_quit_ || !encode_jobs_.empty(); });
    // Waking with an empty queue can only mean quitting; with jobs left, quitting waits until they
    // are done.
    if (encode_jobs_.empty()) return;
    std::function<void()> job = std::move(encode_jobs_.front());
    encode_jobs_.pop_front();
    // Unlocked while the job runs, so more snapshots can be queued meanwhile, even from its
    // callback.
    guard.unlock();
    job();
    guard.lock();
  }
}

bool Pipeline::LoadSegmenter(const std::string& path, std::string* error) {
  // Loading happens before the lock is taken, and a failure leaves the current segmenter in use.
  std::unique_ptr<Segmenter> loaded = CreateSegmenter(path, error);
  if (!loaded) return false;
  {
    std::lock_guard guard(segmenter_lock_);
    std::swap(segmenter_, loaded);
  }
  return true;  // the previous segmenter is destroyed here, outside the lock
}

// The locks are taken one after another, so the values may stem from slightly different moments.
PipelineStats Pipeline::stats() const {
  PipelineStats stats;
  stats.active_source = active_.load();
  if (std::shared_ptr<Source> source = FindSource(stats.active_source)) {
    std::lock_guard guard(source->lock);
    if (source->latest.image) {
      stats.source_width = source->latest.image->width;
      stats.source_height = source->latest.image->height;
    }
    // The rate changes only when a frame arrives, so a stalled source would otherwise keep showing
    // its last one.
    const bool fresh = source->last_frame_time != 0 && SteadyNanos() - source->last_frame_time <= kStaleSourceNanos;
    stats.in_fps = fresh ? source->in_fps : 0;
  }
  {
    std::lock_guard guard(stats_lock_);
    stats.out_fps = out_fps_;
    stats.process_ms = process_ms_;
  }
  stats.recording = recorder_.active();
  stats.record_seconds = recorder_.seconds();
  {
    std::lock_guard guard(segmenter_lock_);
    stats.segmenter = segmenter_ != nullptr;
  }
  stats.vcam_running = vcam_.running();
  stats.vcam_connected = stats.vcam_running && vcam_.active() && vcam_.connected();
  return stats;
}

}  // namespace tavio
