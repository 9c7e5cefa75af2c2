// The native frame pipeline: the attached frame sources (one per phone video renderer), the
// output configuration, the assets drawn into the output, the preview buffer and the statistics.
// The plug-in calls every public operation on the main thread; the WebRTC engine calls OnFrame
// on its delivery threads. No operation holds two of the locks below at once.
//
// Not here yet: the worker thread that turns the active source's frames into output frames
// (orientation, scaling, effects, picture-in-picture, overlay), the virtual camera client, the
// recorder, person segmentation and image saving. Until they exist the operations that need
// them fail with a message, and no output frame is ever produced.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "overlay.h"
#include "pipeline_config.h"
#include "record_options.h"

namespace tavio {

// One attached frame source; shared with whoever looked it up, freed with the last holder.
struct Source {
  std::mutex lock;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // B, G, R, A, rows packed
  int32_t rotation = 0;
  uint64_t sequence = 0;         // frames received
  int64_t last_frame_time = 0;   // steady clock, nanoseconds; 0 before the first frame
  double in_fps = 0;             // smoothed; 0 before the second frame
};

// A picture in B, G, R, A order, rows packed.
struct BgraImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  bool empty() const { return pixels.empty(); }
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
  Pipeline();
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
  // The frame tap: copies the frame into its source; frames of unknown ids or without a size
  // are dropped.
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
  BgraImage background_image() const;
  uint64_t background_version() const;
  void SetPlaceholder(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);
  BgraImage placeholder() const;

  // Preview: the flags are read by the output path without a lock.
  void SetPreviewEnabled(bool enabled) { preview_enabled_.store(enabled); }
  bool preview_enabled() const { return preview_enabled_.load(); }
  // Below 1: no limit (0).
  void SetPreviewMaxSide(int64_t max_side);
  int32_t preview_max_side() const { return preview_max_side_.load(); }
  // Called (with no lock held) after every preview frame written; empty removes it.
  void SetPreviewCallback(std::function<void()> callback);
  // The preview step of the output path: stores the picture as the preview frame, then calls the
  // preview callback.
  void PublishPreview(const uint8_t* bgra, int32_t width, int32_t height);
  // Runs `reader` on the preview frame under the preview lock.
  void ReadPreview(const std::function<void(const BgraImage&)>& reader) const;

  // Virtual camera, recording, segmentation, snapshots: false with `error` set on failure.
  VirtualCameraStatus virtual_camera_status() const;
  int64_t RegisterVirtualCamera(bool install);
  bool StartVirtualCamera(std::string* error);
  void StopVirtualCamera();
  bool StartRecording(const RecordOptions& options, std::string* error);
  void StopRecording();
  bool Snapshot(const std::string& path, std::string* error);
  bool LoadSegmenter(const std::string& path, std::string* error);

  PipelineStats stats() const;

 private:
  mutable std::mutex sources_lock_;
  std::map<int64_t, std::shared_ptr<Source>> sources_;
  std::atomic<int64_t> active_{-1};

  mutable std::mutex config_lock_;
  PipelineConfig config_;
  uint64_t config_version_ = 1;

  mutable std::mutex assets_lock_;
  Overlay overlay_;
  BgraImage background_;
  uint64_t background_version_ = 0;
  BgraImage placeholder_;

  mutable std::mutex vcam_lock_;
  std::string vcam_error_;

  std::atomic<bool> preview_enabled_{true};
  std::atomic<int32_t> preview_max_side_{0};
  mutable std::mutex preview_lock_;
  BgraImage preview_;
  std::function<void()> preview_callback_;
};

}  // namespace tavio
