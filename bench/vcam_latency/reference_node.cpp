/*
 * Publishes a PipeWire video source and feeds it one picture at a time. Create builds the loop,
 * context, core and stream in that order; the stream's callbacks then tell PipeWire what buffers
 * the negotiated format needs and record whether the stream is running. Push reads that flag under
 * the loop lock, copies into a free buffer, queues it and starts a graph cycle.
 */
#include "reference_node.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>

namespace vcambench {

struct ReferenceNode::Impl {
  int width = 0;
  int height = 0;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  bool streaming = false;  // under the loop's lock

  // The loop thread stops first, so its callbacks cannot run while the stream and core are
  // destroyed without the lock; the loop goes last because the context was built on it. The null
  // checks cover a Create that failed part way.
  ~Impl() {
    if (loop) pw_thread_loop_stop(loop);
    if (stream) pw_stream_destroy(stream);
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    if (loop) pw_thread_loop_destroy(loop);
  }
};

namespace {

// Any state but streaming, paused and error included, clears the flag, and Push then drops its
// pictures.
void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
  static_cast<ReferenceNode::Impl*>(data)->streaming = state == PW_STREAM_STATE_STREAMING;
}

// A null param means the format was cleared, which needs no buffers. The format's content is not
// parsed, since the stream offers just one size and layout.
void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
  if (id != SPA_PARAM_Format || !param) return;
  auto* impl = static_cast<ReferenceNode::Impl*>(data);
  uint8_t bytes[256];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
  const int stride = impl->width * 4;
  // One block per buffer, four buffers preferred and two to eight accepted. At 1280 x 720 the
  // stride is 1280 * 4 = 5120 bytes and the size 5120 * 720 = 3686400.
  const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
      SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * impl->height),
      SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  pw_stream_update_params(impl->stream, &buffers, 1);
}

// The listener keeps a pointer to this table, so it has to outlive the streams; events left null
// are skipped.
const pw_stream_events kEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = OnStateChanged;
  e.param_changed = OnParamChanged;
  return e;
}();

}  // namespace

ReferenceNode::ReferenceNode(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ReferenceNode::~ReferenceNode() = default;

std::unique_ptr<ReferenceNode> ReferenceNode::Create(const std::string& name, int width, int height,
                                                     std::string* error) {
  pw_init(nullptr, nullptr);
  auto impl = std::make_unique<Impl>();
  impl->width = width;
  impl->height = height;
  impl->loop = pw_thread_loop_new("reference-node", nullptr);
  impl->context = impl->loop ? pw_context_new(pw_thread_loop_get_loop(impl->loop), nullptr, 0) : nullptr;
  if (!impl->context || pw_thread_loop_start(impl->loop) < 0) {
    *error = "cannot start a PipeWire loop";
    return nullptr;
  }
  pw_thread_loop_lock(impl->loop);
  impl->core = pw_context_connect(impl->context, nullptr, 0);
  if (impl->core) {
    impl->stream = pw_stream_new(impl->core, name.c_str(),
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS, "Video/Source",
                                                   PW_KEY_NODE_NAME, name.c_str(), nullptr));
  }
  // Stays negative when the core or stream could not be made, so those failures share the error
  // path of a refused connect.
  int connected = -1;
  if (impl->stream) {
    pw_stream_add_listener(impl->stream, &impl->listener, &kEvents, impl.get());
    uint8_t bytes[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
    spa_rectangle size = SPA_RECTANGLE(uint32_t(width), uint32_t(height));
    spa_fraction rate = SPA_FRACTION(30, 1);
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    // As a driver the node starts cycles itself, from Push; mapped buffers give Push a plain
    // pointer to copy to.
    connected = pw_stream_connect(impl->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                  pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);
  }
  // Must come before the early return below: destroying Impl joins the loop thread, which may need
  // this lock to finish.
  pw_thread_loop_unlock(impl->loop);
  if (connected < 0) {
    *error = "cannot publish the reference node on PipeWire";
    return nullptr;
  }
  return std::unique_ptr<ReferenceNode>(new ReferenceNode(std::move(impl)));
}

bool ReferenceNode::Push(const uint8_t* pixels) {
  Impl& impl = *impl_;
  pw_thread_loop_lock(impl.loop);
  bool pushed = false;
  pw_buffer* b = impl.streaming ? pw_stream_dequeue_buffer(impl.stream) : nullptr;
  if (b) {
    spa_data& d = b->buffer->datas[0];
    const uint32_t size = uint32_t(impl.width) * uint32_t(impl.height) * 4;
    if (d.data && d.maxsize >= size) {
      std::memcpy(d.data, pixels, size);
      d.chunk->offset = 0;
      d.chunk->stride = impl.width * 4;
      d.chunk->size = size;
      pushed = true;
    }
    // Queued even when nothing was copied, because a dequeued buffer stays out of circulation
    // until it is given back.
    pw_stream_queue_buffer(impl.stream, b);
    if (pw_stream_is_driving(impl.stream)) pw_stream_trigger_process(impl.stream);
  }
  pw_thread_loop_unlock(impl.loop);
  return pushed;
}

}  // namespace vcambench
