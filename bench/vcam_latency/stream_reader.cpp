/*
 * Receives video buffers from a named PipeWire node and turns them into frame numbers with arrival
 * times. After start has connected the stream, process reads the stamp out of each usable buffer
 * and appends it to a queue, from which next takes the oldest entry. The queue has its own mutex,
 * separate from the loop lock that guards the stream's setup.
 */
#include "stream_reader.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vcambench {

// Two bytes carry the number, so it wraps at 65536. Frame 300 arrives as blue 44 and green 1: 44 +
// 1 * 256.
uint32_t ReadStamp(const uint8_t* bgrx) { return uint32_t(bgrx[0]) | (uint32_t(bgrx[1]) << 8); }

struct StreamReader::Impl {
  std::string target;
  int width = 0;
  int height = 0;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<Arrival> arrivals;  // guarded by lock

  void process();
  // Also clears up after a start that failed part way. The pointers are reset because the
  // destructor calls this again after an explicit stop, and the second call must find nothing to
  // free. Arrivals already queued are kept.
  void close() {
    if (loop) pw_thread_loop_stop(loop);
    if (stream) pw_stream_destroy(stream);
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    if (loop) pw_thread_loop_destroy(loop);
    loop = nullptr;
    context = nullptr;
    core = nullptr;
    stream = nullptr;
  }
};

namespace {

void OnProcess(void* data) { static_cast<StreamReader::Impl*>(data)->process(); }

const pw_stream_events kEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.process = OnProcess;
  return e;
}();

}  // namespace

void StreamReader::Impl::process() {
  pw_buffer* b = pw_stream_dequeue_buffer(stream);
  if (!b) return;
  // Taken before the pixel is read and the mutex is waited for, so neither adds to the measured
  // latency.
  const auto now = std::chrono::steady_clock::now();
  const spa_data& d = b->buffer->datas[0];
  // Without a usable stride the rows are taken as packed. At 1280 pixels and offset 0, the
  // position below is 8 * 5120 + 32 = 40992.
  const int stride = d.chunk->stride > 0 ? d.chunk->stride : width * 4;
  // The block's centre (8, 8), inside whatever a scaler did to its edges.
  const size_t at = size_t(d.chunk->offset) + size_t(8) * size_t(stride) + 8 * 4;
  // An empty chunk holds no picture, and all four bytes of the pixel must lie inside the mapped
  // block.
  if (d.data && d.chunk->size > 0 && at + 4 <= d.maxsize) {
    const uint32_t stamp = ReadStamp(static_cast<const uint8_t*>(d.data) + at);
    std::lock_guard guard(lock);
    arrivals.push_back({stamp, now});
    arrived.notify_one();
  }
  pw_stream_queue_buffer(stream, b);
}

StreamReader::StreamReader(std::string target, int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->target = std::move(target);
  impl_->width = width;
  impl_->height = height;
}

StreamReader::~StreamReader() { stop(); }

// True means the connect request was accepted, not that frames are flowing; a missing node shows
// up as timeouts in next. Call stop before starting again, since the pointers are overwritten
// here. error must not be null and is written on failure alone.
bool StreamReader::start(std::string* error) {
  pw_init(nullptr, nullptr);
  Impl& impl = *impl_;
  impl.loop = pw_thread_loop_new("latency-reader", nullptr);
  impl.context = impl.loop ? pw_context_new(pw_thread_loop_get_loop(impl.loop), nullptr, 0) : nullptr;
  if (!impl.context || pw_thread_loop_start(impl.loop) < 0) {
    *error = "cannot start a PipeWire loop";
    return false;
  }
  pw_thread_loop_lock(impl.loop);
  impl.core = pw_context_connect(impl.context, nullptr, 0);
  if (impl.core) {
    impl.stream = pw_stream_new(impl.core, "tavio-latency-reader",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_TARGET_OBJECT,
                                                  impl.target.c_str(), nullptr));
  }
  int connected = -1;
  if (impl.stream) {
    pw_stream_add_listener(impl.stream, &impl.listener, &kEvents, &impl);
    uint8_t bytes[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    spa_rectangle size = SPA_RECTANGLE(uint32_t(impl.width), uint32_t(impl.height));
    spa_fraction rate = SPA_FRACTION(30, 1);
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    // The buffer is looked at on the data thread, as soon as the graph hands it over.
    connected = pw_stream_connect(
        impl.stream, PW_DIRECTION_INPUT, PW_ID_ANY,
        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS),
        &format, 1);
  }
  pw_thread_loop_unlock(impl.loop);
  if (connected < 0) {
    *error = "cannot connect a PipeWire reader to " + impl.target;
    return false;
  }
  return true;
}

// The queue is checked before any wait, so a waiting arrival is returned at once even when the
// timeout is zero or negative, as it is for a caller running behind schedule.
std::optional<StreamReader::Arrival> StreamReader::next(std::chrono::milliseconds timeout) {
  std::unique_lock guard(impl_->lock);
  impl_->arrived.wait_for(guard, timeout, [&] { return !impl_->arrivals.empty(); });
  if (impl_->arrivals.empty()) return std::nullopt;
  Arrival a = impl_->arrivals.front();
  impl_->arrivals.pop_front();
  return a;
}

void StreamReader::stop() { impl_->close(); }

}  // namespace vcambench
