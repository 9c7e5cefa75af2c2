// The native frame pipeline: the attached frame sources (one per phone video renderer), the
// output configuration, the assets drawn into the output, and one worker thread that turns the
// active source's frames into output frames for the virtual camera, the recorder, the preview and
// the snapshot slot.
// The plug-in calls every public operation on the main thread; the WebRTC engine calls OnFrame
// on its delivery threads. No operation holds two of the locks below at once.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image_storage_pool.h"
#include "overlay.h"
#include "pipeline_config.h"
#include "record_options.h"
#include "recorder.h"
#include "tavio/image/color_processor.h"
#include "tavio/image/image.h"
#include "tavio/segmenter/segmenter.h"
#include "virtual_camera.h"

namespace tavio {

// A frame as its source received it. The image is never changed once a source holds it;
// whoever keeps the pointer keeps the frame.
struct SourceFrame {
  std::shared_ptr<Image> image;  // B, G, R, A, rows packed; null before the first frame
  int32_t rotation = 0;
  bool opaque = false;  // every alpha byte is 255
};

// One attached frame source; shared with whoever looked it up, freed with the last holder.
struct Source {
  std::mutex lock;
  SourceFrame latest;
  uint64_t sequence = 0;         // frames received
  int64_t last_frame_time = 0;   // steady clock, nanoseconds; 0 before the first frame
  double frame_interval = 0;     // smoothed seconds between frames; 0 before the second frame
  double in_fps = 0;             // 1 / frame_interval; 0 before the second frame
  // Storage of frames nobody holds any more: a new frame is written once, into one of them.
  std::shared_ptr<ImageStoragePool> storage = std::make_shared<ImageStoragePool>(2);
  // The storage lent to the engine for its next frame (empty while none is lent).
  Image target;
};

struct PipelineStats {
  double in_fps = 0;
  double out_fps = 0;
  double process_ms = 0;
  int32_t source_width = 0;
  int32_t source_height = 0;
  bool vcam_running = false;
  bool vcam_connected = false;
  bool recording = false;
  double record_seconds = 0;
  bool segmenter = false;
  int64_t active_source = -1;
};

struct VirtualCameraStatus {
  bool loaded = false;
  bool registered = false;
  bool running = false;
  bool connected = false;
  bool awaiting_approval = false;
  std::string extension_path;
  std::string error;
};

class Pipeline {
 public:
  // Starts the worker thread. `post_to_main` carries the virtual camera installer's outcomes to
  // the main thread; `extension_path` replaces the installed extension's path (for tests).
  explicit Pipeline(TavioExtensionInstaller::Post post_to_main = {}, std::string extension_path = {});
  // Stops and joins the worker thread, stops a running recording, then ends the virtual camera
  // session; returns once the movie is finished.
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Sources. The first attached source becomes the active one; detaching the active source
  // activates the smallest remaining id (or none: -1).
  void AttachSource(int64_t id);
  void DetachSource(int64_t id);
  void SetActiveSource(int64_t id);
  std::shared_ptr<Source> FindSource(int64_t id) const;
  int64_t active_source() const { return active_.load(); }
  // The frame tap. FrameTarget lends the engine storage of the source's own for its next frame
  // (null for an unknown id or no size); OnFrame makes a frame written there the source's latest
  // without a copy, copies any other frame into such storage, and wakes the worker for the active
  // source; frames of unknown ids or without a size are dropped. Engine threads.
  uint8_t* FrameTarget(int64_t id, int32_t width, int32_t height, int32_t* bytes_per_row);
  void OnFrame(int64_t id, const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_row,
               int32_t rotation);

  // Configuration: `fn` edits it, then it is normalised and its version moves on.
  void Update(const std::function<void(PipelineConfig&)>& fn);
  PipelineConfig config() const;
  uint64_t config_version() const;

  // Assets. Images arrive as R, G, B, A and are kept as B, G, R, A with opaque alpha; invalid
  // images clear the stored one.
  void SetOverlay(Overlay overlay);
  Overlay overlay() const;
  void SetBackgroundImage(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);
  Image background_image() const;
  uint64_t background_version() const;
  void SetPlaceholder(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);
  Image placeholder() const;

  // Preview: the flags are read by the worker without a lock.
  void SetPreviewEnabled(bool enabled) { preview_enabled_.store(enabled); }
  bool preview_enabled() const { return preview_enabled_.load(); }
  // Below 1: no limit (0).
  void SetPreviewMaxSide(int64_t max_side);
  int32_t preview_max_side() const { return preview_max_side_.load(); }
  // Called (with no lock held) on the worker after every preview frame written; empty removes it.
  void SetPreviewCallback(std::function<void()> callback);
  // Stores the picture as the preview frame, then calls the preview callback.
  void PublishPreview(const uint8_t* bgra, int32_t width, int32_t height);
  void PublishPreview(std::shared_ptr<Image> frame);
  // Runs `reader` on the preview frame under the preview lock.
  void ReadPreview(const std::function<void(const Image&)>& reader) const;

  // Virtual camera, recording, segmentation, snapshots: false with `error` set on failure.
  VirtualCameraStatus virtual_camera_status() const;
  int64_t RegisterVirtualCamera(bool install);
  // VirtualCamera::RequestDriver under the virtual camera lock.
  int64_t RequestCameraDriver(bool ask_again);
  bool StartVirtualCamera(std::string* error);
  void StopVirtualCamera();
  // Records at the output size, and at the output rate unless `options` gives one.
  bool StartRecording(const RecordOptions& options, std::string* error);
  // Returns at once: the movie is finished on the recorder's own thread, which then calls
  // `finished` (see Recorder::Stop).
  void StopRecording(std::function<void()> finished = {}) { recorder_.Stop(std::move(finished)); }
  // Saves the last emitted output frame; "No frame yet" before the first.
  bool Snapshot(const std::string& path, std::string* error);
  // The same, encoded on the pipeline's snapshot thread; `done` runs there (or at once, on the
  // caller's thread, when there is no frame) with the outcome.
  void SnapshotAsync(const std::string& path, std::function<void(bool ok, const std::string& error)> done);
  bool LoadSegmenter(const std::string& path, std::string* error);

  PipelineStats stats() const;

 private:
  // Tests and the benchmark reach the worker's steps through it.
  friend struct PipelineProbe;

  // Has the worker look for work now rather than at its next timeout.
  void Wake();

  // The worker thread and its steps; everything below runs on the worker only.
  void Loop();
  // The source's latest frame, by reference, unless it is the one last taken.
  static bool TakeFrame(Source& source, uint64_t& last_sequence, SourceFrame& frame);
  // Process, ComposePip and Emit: one output frame from `frame`; the frame itself when the
  // settings would only copy it.
  void Render(const SourceFrame& frame, const PipelineConfig& config);
  bool PassesThrough(const SourceFrame& frame, const PipelineConfig& config);
  void Process(const Image& frame, int32_t frame_rotation, const PipelineConfig& config);
  void ComposePip(const PipelineConfig& config);
  // The overlay onto output_, then output_ out as the emitted frame.
  void EmitOutput();
  // To the camera, the recorder, the preview and the snapshot slot.
  void Emit(const std::shared_ptr<Image>& frame);
  // The blur background's small picture from output_, then output_ over the background through
  // key_mask_.
  void BlurBackground(const PipelineConfig& config);
  void CompositeBackground(const PipelineConfig& config);
  // Skin smoothing of output_.
  void Beautify(float amount);
  // The colour and replace backgrounds at the output size (the blur is blended in row by row).
  const Image& BackgroundFor(const PipelineConfig& config);
  void RenderPlaceholder(const PipelineConfig& config);
  void StopWorker();

  mutable std::mutex sources_lock_;
  std::map<int64_t, std::shared_ptr<Source>> sources_;
  std::atomic<int64_t> active_{-1};

  mutable std::mutex config_lock_;
  PipelineConfig config_;
  uint64_t config_version_ = 1;

  mutable std::mutex assets_lock_;
  Overlay overlay_;
  Image background_;
  uint64_t background_version_ = 0;
  Image placeholder_;

  std::mutex wake_lock_;
  std::condition_variable wake_;
  bool wake_flag_ = false;
  std::atomic<bool> running_{true};

  // Worker thread only.
  ColorProcessor color_;
  uint64_t color_version_ = 0;
  SourceFrame taken_;
  Image oriented_;
  Image output_;
  Image sharpen_scratch_;
  Image background_cache_;
  uint64_t background_cache_version_ = 0;
  SourceFrame pip_frame_;
  Image pip_oriented_;
  Image preview_scaled_;
  float gain_ = 1.0f;
  // The background blur (factor 4) and beautify (factor 2) each keep their own small picture,
  // enlarged only row by row as it is blended in, so that neither resizes the other's every frame.
  Image background_small_;
  Image background_tmp_;
  Image beautify_small_;
  Image beautify_tmp_;
  Gray key_mask_;
  Gray skin_mask_;
  NormRect auto_frame_;

  // Run only under its lock; replaced by LoadSegmenter.
  mutable std::mutex segmenter_lock_;
  std::unique_ptr<Segmenter> segmenter_;

  // The segmenter's own thread, started with the first frame that wants a person: the worker
  // hands it every such frame, does the steps that need no mask meanwhile, then waits for that
  // frame's mask, so the output depends on the frames only, never on timing. The frame stays
  // unchanged and person_mask_ belongs to the segmenting thread from StartSegmenting until
  // FinishSegmenting returns.
  void Segment();
  // False, with nothing started, when no segmenter is installed.
  bool StartSegmenting(const Image& frame);
  // Whether person_mask_ now holds the frame's mask.
  bool FinishSegmenting();
  void StopSegmenting();
  std::mutex segment_lock_;
  std::condition_variable segment_wake_;
  std::condition_variable segment_done_;
  const Image* segment_frame_ = nullptr;  // the frame being segmented; null once its mask is in
  bool segment_found_ = false;
  bool segment_quit_ = false;
  Gray person_mask_;
  std::thread segmenter_thread_;

  // The last frame emitted, shared with the preview when it is shown at full size; never changed
  // once emitted. Emitted output frames give their storage back to output_storage_ for output_.
  mutable std::mutex snapshot_lock_;
  std::shared_ptr<Image> last_emitted_;
  const std::shared_ptr<ImageStoragePool> output_storage_ = std::make_shared<ImageStoragePool>(2);

  // Snapshots being encoded, oldest first; the thread starts with the first one.
  std::mutex encode_lock_;
  std::condition_variable encode_wake_;
  std::deque<std::function<void()>> encode_jobs_;
  bool encode_quit_ = false;
  std::thread encoder_;
  void Encode();

  // Serialises the main thread's camera operations; the worker's Send and the status reads do
  // not take it.
  mutable std::mutex vcam_lock_;
  // Mutable: connected() may ask the device when no session is wanted.
  mutable VirtualCamera vcam_;
  bool vcam_wanted_ = false;  // the user asked for the system camera

  // Takes its own lock, briefly: a recording's start and stop never hold up the worker.
  Recorder recorder_;

  std::atomic<bool> preview_enabled_{true};
  std::atomic<int32_t> preview_max_side_{0};
  mutable std::mutex preview_lock_;
  std::shared_ptr<Image> preview_;  // never changed once published
  std::function<void()> preview_callback_;

  mutable std::mutex stats_lock_;
  double out_fps_ = 0;
  double process_ms_ = 0;
  int64_t window_start_ = 0;  // steady clock, nanoseconds
  int64_t window_frames_ = 0;

  // Last: starts once every member above exists.
  std::thread worker_;
};

}  // namespace tavio
