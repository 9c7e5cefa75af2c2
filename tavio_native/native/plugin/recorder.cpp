#include "recorder.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video-info.h>
#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "recorder_audio.h"
#include "steady_nanos.h"
#include "temporary_name.h"

namespace tavio {

namespace {

// One frame being encoded and two waiting: more would only delay frames the encoder cannot
// keep up with anyway.
constexpr int kPooledFrames = 3;
constexpr GstClockTime kFinishLimit = 10 * GST_SECOND;
// H.264's highest level (6.2) takes frames of at most 139264 macroblocks and no side longer than
// the square root of 8 times that; players refuse anything larger.
constexpr int64_t kMaxFrameMacroblocks = 139264;
constexpr int64_t kMaxSideMacroblocks = 1055;

bool EncoderTakesSize(int32_t width, int32_t height) {
  if (width < 16 || height < 16) return false;
  const int64_t mb_width = (int64_t{width} + 15) / 16;
  const int64_t mb_height = (int64_t{height} + 15) / 16;
  return mb_width <= kMaxSideMacroblocks && mb_height <= kMaxSideMacroblocks &&
         mb_width * mb_height <= kMaxFrameMacroblocks;
}

// The superfast preset, from the figures of bench/recorder_bench.cpp: on two cores shared with
// other work, 720p30 through the whole pipeline drops no frame at about half a core and 1080p30
// none in three minutes at about two thirds of a core (veryfast encodes at about half that speed); it
// still makes High profile streams (ultrafast drops CABAC and 8x8 transforms: Baseline). zerolatency: no
// look-ahead, no B-frames, frames leave the encoder as they arrive, each cut into slices encoded on
// one thread per core the process may use (x264's own choice). A fragment every quarter
// second, written straight through to the file (no stdio buffer), is what a killed writer loses;
// the fragments cost a few hundred bytes each and are gone after the rewrite. (mp4mux's robust mode needs its
// index space reserved up front and fails the recording once that is used up; its fragment mode
// that finalises in place writes fragments ffmpeg cannot read once there is a sound track.)
// No videoconvert: with it, a third of the encoding thread's time at 1080p went to converting
// B, G, R, A on one core in front of the encoder (perf, bench/record_load); libyuv does it in
// WriteVideo's copy, which it replaces, in a fraction of that, and the pooled frames are 12 bits
// a pixel instead of 32.
constexpr char kVideoChain[] =
    "appsrc name=video is-live=true format=time min-latency=0 ! "
    "x264enc name=encoder tune=zerolatency speed-preset=superfast ! video/x-h264,profile=high ! "
    "mp4mux name=mux fragment-duration=250 ! filesink name=file buffer-mode=unbuffered";
constexpr char kAudioChain[] =
    " pulsesrc name=audio ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! "
    "avenc_aac name=aac bitrate=192000 ! mux.";

// Only the outcome matters to whoever reads the bus; everything else would pile up unread.
GstBusSyncReply KeepEndAndErrors(GstBus*, GstMessage* message, gpointer) {
  return (GST_MESSAGE_TYPE(message) & (GST_MESSAGE_EOS | GST_MESSAGE_ERROR)) != 0 ? GST_BUS_PASS : GST_BUS_DROP;
}

// Rewriting a finished movie: far longer than any copy of a movie takes, short of never.
constexpr GstClockTime kRewriteLimit = 600 * GST_SECOND;
// The ordinary movie is written beside the fragmented one.
constexpr char kRewriteSuffix[] = ".rewrite";

// Waits for the end of stream; false on an error or when `limit` passes first. `ignored` is an
// element whose errors do not end the wait.
bool WaitForEnd(GstElement* pipeline, GstClockTime limit, GstElement* ignored) {
  GstBus* bus = gst_element_get_bus(pipeline);
  const int64_t deadline = SteadyNanos() + static_cast<int64_t>(limit);
  bool ended = false;
  for (;;) {
    const int64_t left = deadline - SteadyNanos();
    GstMessage* message =
        left > 0 ? gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(left),
                                              static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))
                 : nullptr;
    if (message == nullptr) break;
    ended = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    const bool go_on = !ended && ignored != nullptr && GST_MESSAGE_SRC(message) == GST_OBJECT(ignored);
    gst_message_unref(message);
    if (!go_on) break;
  }
  gst_object_unref(bus);
  return ended;
}

// Writes the fragmented movie at `path` again as an ordinary one at `out_path`, with one index at
// the end (what every player reads); false, with nothing at `out_path`, when that fails.
bool RewriteAsOrdinary(const std::string& path, const std::string& out_path, bool with_sound) {
  // The demuxer reads the file in order and the muxer waits for both tracks, so each track's queue
  // must hold however far the other track runs ahead in the file: no limit.
  const std::string queue = " ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=0 ! ";
  std::string description =
      "filesrc name=in ! qtdemux name=demux mp4mux name=mux ! filesink name=out demux.video_0" + queue + "mux.video_0";
  if (with_sound) description += " demux.audio_0" + queue + "mux.audio_0";
  GError* parse_error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &parse_error);
  if (pipeline == nullptr || parse_error != nullptr) {
    g_clear_error(&parse_error);
    if (pipeline != nullptr) gst_object_unref(pipeline);
    return false;
  }
  GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
  g_object_set(in, "location", path.c_str(), nullptr);
  gst_object_unref(in);
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", out_path.c_str(), nullptr);
  gst_object_unref(out);
  const bool done = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE &&
                    WaitForEnd(pipeline, kRewriteLimit, nullptr);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  if (!done) std::remove(out_path.c_str());
  return done;
}

// The text of the first error on the bus, or `fallback`.
std::string BusError(GstElement* pipeline, const char* fallback) {
  std::string text = fallback;
  GstBus* bus = gst_element_get_bus(pipeline);
  if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    if (error != nullptr && error->message != nullptr && *error->message != '\0') text = error->message;
    g_clear_error(&error);
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  return text;
}

// One movie being written: its GStreamer pipeline and what the threads writing it share.
struct Movie {
  GstElement* pipeline = nullptr;
  GstAppSrc* video = nullptr;
  GstElement* audio = nullptr;  // the capture source, or none
  GstBufferPool* pool = nullptr;
  GstVideoInfo layout{};  // of the pooled frames
  GstClock* clock = nullptr;
  std::string path;       // where the finished movie goes
  std::string fragments;  // where it is written meanwhile, beside `path`
  // Running time of the first video frame; sound from before it is dropped.
  std::atomic<GstClockTime> first_video{GST_CLOCK_TIME_NONE};
  // Sound reached the encoder, so the movie has a sound track.
  std::atomic<bool> sound_written{false};

  Movie() = default;
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;
  ~Movie() {
    if (pipeline != nullptr) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (pool != nullptr) {
      gst_buffer_pool_set_active(pool, FALSE);
      gst_object_unref(pool);
    }
    if (clock != nullptr) gst_object_unref(clock);
    if (video != nullptr) gst_object_unref(video);
    if (audio != nullptr) gst_object_unref(audio);
  }

  // Ends the movie: with frames written, the end of stream goes in behind them and the muxer gets
  // up to kFinishLimit to write its last fragment, then the fragments become an ordinary movie
  // (after a timeout the fragments written so far are what remains) and only then take the
  // movie's name; without any frame, no file is left at either name.
  void Finish(bool wrote) {
    bool ended = false;
    if (wrote) {
      gst_app_src_end_of_stream(video);
      if (audio != nullptr) gst_element_send_event(audio, gst_event_new_eos());
      // A capture source that fails only ends the sound; the video still finishes.
      ended = WaitForEnd(pipeline, kFinishLimit, audio);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (!wrote) {
      std::remove(fragments.c_str());
      std::remove(path.c_str());
      return;
    }
    const std::string ordinary = fragments + kRewriteSuffix;
    if (ended && RewriteAsOrdinary(fragments, ordinary, sound_written.load()) &&
        std::rename(ordinary.c_str(), path.c_str()) == 0) {
      std::remove(fragments.c_str());
      return;
    }
    std::remove(ordinary.c_str());
    // Fragments, which most players read, are better than no movie; a failed rename leaves them
    // under their own name rather than losing them.
    std::rename(fragments.c_str(), path.c_str());
  }
};

GstPadProbeReturn DropSoundBeforeVideo(GstPad*, GstPadProbeInfo* info, gpointer data) {
  Movie* movie = static_cast<Movie*>(data);
  const GstClockTime first = movie->first_video.load();
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (first == GST_CLOCK_TIME_NONE || !GST_BUFFER_PTS_IS_VALID(buffer) || GST_BUFFER_PTS(buffer) < first) {
    return GST_PAD_PROBE_DROP;
  }
  movie->sound_written.store(true);
  return GST_PAD_PROBE_OK;
}

// The movie's pipeline, playing, writing `fragments`; none with `error` set when it cannot be made
// or started. An empty `audio_source` records no sound.
std::unique_ptr<Movie> OpenMovie(const RecordOptions& options, const std::string& fragments,
                                 const std::string& audio_source, std::string* error) {
  auto movie = std::make_unique<Movie>();
  movie->path = options.path;
  movie->fragments = fragments;
  const std::string description = std::string(kVideoChain) + (audio_source.empty() ? "" : kAudioChain);
  GError* parse_error = nullptr;
  movie->pipeline = gst_parse_launch(description.c_str(), &parse_error);
  if (movie->pipeline != nullptr) gst_object_ref_sink(movie->pipeline);
  if (movie->pipeline == nullptr || parse_error != nullptr) {
    *error = parse_error != nullptr && parse_error->message != nullptr ? parse_error->message : "Cannot create the file";
    g_clear_error(&parse_error);
    return nullptr;
  }
  if (!EncoderTakesSize(options.width, options.height)) {
    *error = "H.264 encoder rejected the output size";
    return nullptr;
  }

  GstBin* bin = GST_BIN(movie->pipeline);
  const int fps = std::max(1, options.fps);
  GstElement* encoder = gst_bin_get_by_name(bin, "encoder");
  // A key frame at least every two seconds of movie. The encoder counts frames, not time, and the
  // output can run below its nominal rate (a slow phone, dropped frames): a nominal second's worth
  // of frames keeps the promise down to half that rate.
  g_object_set(encoder, "bitrate", static_cast<guint>(std::max(1, options.bitrate_kbps)), "key-int-max",
               static_cast<guint>(fps), nullptr);
  gst_object_unref(encoder);
  GstElement* file = gst_bin_get_by_name(bin, "file");
  g_object_set(file, "location", movie->fragments.c_str(), nullptr);
  gst_object_unref(file);

  // Frames reach the encoder in its own format: WriteVideo converts them as it copies them in
  // (libyuv's BT.601 studio range, as the camera's I420 is), and the caps say so, for the stream's
  // colour description.
  gst_video_info_set_format(&movie->layout, GST_VIDEO_FORMAT_I420, static_cast<guint>(options.width),
                            static_cast<guint>(options.height));
  movie->layout.fps_n = fps;
  movie->layout.fps_d = 1;
  gst_video_colorimetry_from_string(&movie->layout.colorimetry, GST_VIDEO_COLORIMETRY_BT601);
  GstCaps* caps = gst_video_info_to_caps(&movie->layout);
  movie->video = GST_APP_SRC(gst_bin_get_by_name(bin, "video"));
  gst_app_src_set_caps(movie->video, caps);
  movie->pool = gst_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(movie->pool);
  gst_buffer_pool_config_set_params(config, caps, static_cast<guint>(GST_VIDEO_INFO_SIZE(&movie->layout)),
                                    kPooledFrames, kPooledFrames);
  gst_buffer_pool_set_config(movie->pool, config);
  gst_caps_unref(caps);
  if (!gst_buffer_pool_set_active(movie->pool, TRUE)) {
    *error = "Cannot start writing";
    return nullptr;
  }
  // The pool's memory is touched here, once, rather than on the frame path: a fresh frame-sized
  // buffer costs tens of milliseconds of page faults at first use.
  GstBuffer* buffers[kPooledFrames] = {};
  for (GstBuffer*& buffer : buffers) {
    if (gst_buffer_pool_acquire_buffer(movie->pool, &buffer, nullptr) == GST_FLOW_OK) {
      gst_buffer_memset(buffer, 0, 0, gst_buffer_get_size(buffer));
    }
  }
  for (GstBuffer* buffer : buffers) {
    if (buffer != nullptr) gst_buffer_unref(buffer);
  }

  if (!audio_source.empty()) {
    movie->audio = gst_bin_get_by_name(bin, "audio");
    g_object_set(movie->audio, "device", audio_source.c_str(), nullptr);
    GstElement* aac = gst_bin_get_by_name(bin, "aac");
    GstPad* pad = gst_element_get_static_pad(aac, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, DropSoundBeforeVideo, movie.get(), nullptr);
    gst_object_unref(pad);
    gst_object_unref(aac);
  }

  // Sound and pictures are stamped by one clock: the sound source follows the pipeline's clock,
  // and frames take their time from it when they arrive.
  movie->clock = gst_system_clock_obtain();
  gst_pipeline_use_clock(GST_PIPELINE(movie->pipeline), movie->clock);
  GstBus* bus = gst_element_get_bus(movie->pipeline);
  gst_bus_set_sync_handler(bus, KeepEndAndErrors, nullptr, nullptr);
  gst_object_unref(bus);

  // The file is opened on the way to paused.
  if (gst_element_set_state(movie->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    *error = BusError(movie->pipeline, "Cannot create the file");
    return nullptr;
  }
  // A live pipeline's sink completes the change only with the first frame: nothing waits for it.
  if (gst_element_set_state(movie->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    *error = BusError(movie->pipeline, "Cannot start writing");
    return nullptr;
  }
  return movie;
}

}  // namespace

struct Recorder::Impl {
  // Guards the fields below and the recorder's options and frame counter; held for a frame's
  // copy, never while a movie is made or finished.
  mutable std::mutex lock;
  std::unique_ptr<Movie> movie;  // present exactly while recording
  bool starting = false;         // a movie is being made
  int64_t started_at = 0;        // steady clock, nanoseconds

  // Movies being finished, oldest first, each with whether it took a frame and what to call once
  // it is done (a stop without a movie has only the call), and the thread that finishes them; it
  // starts with the first one and ends with the recorder.
  struct Ending {
    std::unique_ptr<Movie> movie;
    bool wrote = false;
    std::function<void()> finished;
  };
  std::mutex finish_lock;
  std::condition_variable finish_wake;
  std::deque<Ending> finishing;
  bool quit = false;
  std::thread finisher;

  ~Impl() {
    {
      std::lock_guard guard(finish_lock);
      quit = true;
    }
    finish_wake.notify_all();
    if (finisher.joinable()) finisher.join();
  }

  void Finish(Ending ending) {
    std::lock_guard guard(finish_lock);
    finishing.push_back(std::move(ending));
    if (!finisher.joinable()) finisher = std::thread([this] { FinishLoop(); });
    finish_wake.notify_one();
  }

  void FinishLoop() {
    std::unique_lock guard(finish_lock);
    for (;;) {
      finish_wake.wait(guard, [this] { return quit || !finishing.empty(); });
      if (finishing.empty()) return;
      Ending ending = std::move(finishing.front());
      finishing.pop_front();
      guard.unlock();
      if (ending.movie) ending.movie->Finish(ending.wrote);
      ending.movie.reset();
      if (ending.finished) ending.finished();
      guard.lock();
    }
  }
};

Recorder::Recorder() : impl_(std::make_unique<Impl>()) {}

Recorder::~Recorder() { Stop(); }

bool Recorder::Start(const RecordOptions& options, std::string* error) {
  {
    std::lock_guard guard(impl_->lock);
    if (impl_->movie || impl_->starting) {
      if (error != nullptr) *error = "Already recording";
      return false;
    }
    impl_->starting = true;
  }
  RecordOptions wanted = options;
  wanted.timelapse = std::max(1, options.timelapse);
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const std::string fragments = TemporaryNameBeside(wanted.path);
  const std::string audio_source =
      wanted.audio && wanted.timelapse == 1 ? RecordingAudioSource(wanted.audio_device) : std::string();
  std::string text;
  std::unique_ptr<Movie> movie = OpenMovie(wanted, fragments, audio_source, &text);
  // Whatever a failed attempt created goes with it.
  if (!movie) std::remove(fragments.c_str());
  // A capture that cannot be set up leaves the movie without sound rather than unmade.
  if (!movie && !audio_source.empty()) movie = OpenMovie(wanted, fragments, {}, &text);
  if (!movie) std::remove(fragments.c_str());

  std::lock_guard guard(impl_->lock);
  impl_->starting = false;
  if (!movie) {
    if (error != nullptr) *error = text;
    return false;
  }
  impl_->movie = std::move(movie);
  impl_->started_at = SteadyNanos();
  options_ = wanted;
  frame_counter_ = 0;
  written_frames_.store(0);
  return true;
}

void Recorder::WriteVideo(const Image& frame) {
  std::lock_guard guard(impl_->lock);
  Movie* movie = impl_->movie.get();
  if (movie == nullptr || frame.width != options_.width || frame.height != options_.height) return;
  const int64_t n = frame_counter_++;
  if (n % options_.timelapse != 0) return;

  GstBufferPoolAcquireParams params{};
  params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
  GstBuffer* buffer = nullptr;
  // Every pooled buffer still waits for the encoder: this frame is dropped, never queued.
  if (gst_buffer_pool_acquire_buffer(movie->pool, &buffer, &params) != GST_FLOW_OK) return;
  GstMapInfo map{};
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
    gst_buffer_unref(buffer);
    return;
  }
  const GstVideoInfo& layout = movie->layout;
  libyuv::ARGBToI420(frame.pixels.data(), frame.width * 4, map.data + GST_VIDEO_INFO_PLANE_OFFSET(&layout, 0),
                     GST_VIDEO_INFO_PLANE_STRIDE(&layout, 0), map.data + GST_VIDEO_INFO_PLANE_OFFSET(&layout, 1),
                     GST_VIDEO_INFO_PLANE_STRIDE(&layout, 1), map.data + GST_VIDEO_INFO_PLANE_OFFSET(&layout, 2),
                     GST_VIDEO_INFO_PLANE_STRIDE(&layout, 2), frame.width, frame.height);
  gst_buffer_unmap(buffer, &map);

  const int fps = std::max(1, options_.fps);
  const int64_t written = written_frames_.load();
  GstClockTime time = 0;
  if (options_.timelapse > 1) {
    time = gst_util_uint64_scale(static_cast<guint64>(written), GST_SECOND, static_cast<guint64>(fps));
  } else {
    time = gst_clock_get_time(movie->clock) - gst_element_get_base_time(movie->pipeline);
  }
  GST_BUFFER_PTS(buffer) = time;
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, static_cast<guint64>(fps));
  if (written == 0) movie->first_video.store(time);
  if (gst_app_src_push_buffer(movie->video, buffer) == GST_FLOW_OK) written_frames_.fetch_add(1);
}

void Recorder::Stop(std::function<void()> finished) {
  Impl::Ending ending{nullptr, false, std::move(finished)};
  {
    std::lock_guard guard(impl_->lock);
    ending.movie = std::move(impl_->movie);
  }
  ending.wrote = written_frames_.load() > 0;
  if (ending.movie || ending.finished) impl_->Finish(std::move(ending));
}

bool Recorder::active() const {
  std::lock_guard guard(impl_->lock);
  return impl_->movie != nullptr;
}

double Recorder::seconds() const {
  std::lock_guard guard(impl_->lock);
  if (!impl_->movie) return 0;
  if (options_.timelapse > 1) {
    return static_cast<double>(written_frames_.load()) / static_cast<double>(std::max(1, options_.fps));
  }
  return static_cast<double>(SteadyNanos() - impl_->started_at) / 1e9;
}

}  // namespace tavio
