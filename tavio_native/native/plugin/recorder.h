// Writes the pipeline's output frames into an MPEG-4 movie: H.264 High video and, for ordinary
// recordings, AAC stereo audio from a sound-server capture source. A time-lapse keeps one frame in
// `timelapse` and stamps the kept frames at the nominal rate, without audio.
//
// The movie is written fragmented (four fragments a second) under a temporary name beside its own
// and, when the recording ends, rewritten as an ordinary MPEG-4 file that then takes the movie's
// name: the name only ever holds a finished movie, and the fragments of a writer that is killed
// still play up to their last one. Encoding and muxing run on GStreamer's threads; WriteVideo only
// converts the frame to the encoder's I420 as it copies it into one of a few pooled buffers, and
// drops it when none is free (the encoder is behind). Sound and pictures are stamped by one clock;
// sound from before the first frame is left out.
//
// Threads: the pipeline calls Start, Stop, active and seconds on the main thread and WriteVideo on
// its worker. A lock of the recorder's own is held only for a frame's copy and for handing a movie
// in or out: Start makes the movie without it, and Stop hands the movie to a thread of the
// recorder's own that sends the end of stream, waits (at most 10 s) for the muxer to finish,
// rewrites the movie and gives it its name, so the frame path waits for neither. The destructor
// waits for every movie still being finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "record_options.h"
#include "tavio/image/image.h"

namespace tavio {

class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Starts a movie for options.path (an existing file there is replaced when it is finished); false
  // with `error` set when recording already or when the movie cannot be set up.
  bool Start(const RecordOptions& options, std::string* error);
  // Offers one output frame (B, G, R, A). Frames of another size than the recording's, frames
  // skipped by the time-lapse and frames the encoder is not ready for are dropped.
  void WriteVideo(const Image& frame);
  // Ends the recording; harmless when not recording. A recording that never took a frame leaves
  // no file. `finished` runs on the recorder's thread once this movie and every one stopped before
  // it are complete under their names (also when there was nothing to stop).
  void Stop(std::function<void()> finished = {});
  bool active() const;
  // The length recorded so far: for a time-lapse the length of the movie made, otherwise the time
  // since the start; 0 when not recording.
  double seconds() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RecordOptions options_;                   // of the current or last recording
  int64_t frame_counter_ = 0;               // frames of the right size offered since the start
  std::atomic<int64_t> written_frames_{0};  // frames handed to the encoder since the start
};

}  // namespace tavio
