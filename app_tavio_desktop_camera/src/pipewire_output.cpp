#include "pipewire_output.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>
#include <spa/pod/builder.h>

#include <array>
#include <cstdlib>
#include <set>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavio::camera {

struct PipeWireOutput::Impl {
  ExtensionStream& output;
  std::function<void()> lost;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook streamListener{};
  spa_hook coreListener{};
  spa_source* idleTimer = nullptr;
  pw_registry* registry = nullptr;
  spa_hook registryListener{};
  // Guarded by the thread loop's lock:
  bool streaming = false;
  bool detached = false;
  uint32_t format = SPA_VIDEO_FORMAT_UNKNOWN;
  Size size;
  std::set<uint32_t> links;  // the links that leave the node, by global id

  explicit Impl(ExtensionStream& o) : output(o) {}
  ~Impl();
  void deliver(const SampleBuffer& buffer);
  void write(const PixelBuffer& image);
  void formatChanged(const spa_pod* param);
  int connect();
  void stateChanged(pw_stream_state state, const char* error);
  // Arms the idle timer while no reader is linked, disarms it otherwise.
  void updateIdleTimer();
};

namespace {

// What the node offers, one fixed description per pixel format and size: Chromium takes only
// descriptions with a single pixel format and size, and neither browser parses a choice of sizes.
// I420 comes first because browsers take it (they refuse BGRx). Readers disagree on where an I420
// frame's rows and planes lie when the width is not a multiple of 8: browsers and V4L2 readers
// pack them, GStreamer pads each row to 4 bytes. There is no telling the two apart from the
// link, so at such a size (854 x 480) the node offers only the packed formats, whose layout all
// readers agree on; browsers take YUY2 there.
constexpr std::array<uint32_t, 3> kPixelFormats{SPA_VIDEO_FORMAT_I420, SPA_VIDEO_FORMAT_YUY2, SPA_VIDEO_FORMAT_BGRx};

// How long the node waits with no reader linked before it lets go of its format and buffers. A
// reader that links while the suspension is on its way would stall, so the wait is long enough
// that a reader reopening the camera (a page changing size) links well before.
constexpr int64_t kIdleBeforeSuspendNs = 3'000'000'000;

bool offered(uint32_t format, Size s) { return format != SPA_VIDEO_FORMAT_I420 || s.width % 8 == 0; }

const spa_pod* enumFormat(spa_pod_builder* b, uint32_t format, Size s) {
  spa_rectangle size = SPA_RECTANGLE(uint32_t(s.width), uint32_t(s.height));
  spa_fraction rate = SPA_FRACTION(uint32_t(kFrameDuration.timescale), uint32_t(kFrameDuration.value));
  return static_cast<const spa_pod*>(spa_pod_builder_add_object(
      b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(format),
      SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
}

// Plane layout of a frame in a PipeWire buffer: rows and planes packed, as every reader of the
// offered (format, size) pairs expects.
struct Layout {
  int32_t stride = 0;        // first plane
  int32_t chromaStride = 0;  // I420 only
  int32_t chromaOffset = 0;  // I420: where U starts; V follows U
  int32_t size = 0;
};

Layout layoutFor(uint32_t format, Size s) {
  switch (format) {
    case SPA_VIDEO_FORMAT_I420: {
      Layout l;
      l.stride = s.width;
      l.chromaStride = (s.width + 1) / 2;
      l.chromaOffset = l.stride * s.height;
      l.size = l.chromaOffset + 2 * l.chromaStride * ((s.height + 1) / 2);
      return l;
    }
    case SPA_VIDEO_FORMAT_YUY2:
      return {s.width * 2, 0, 0, s.width * 2 * s.height};
    default:
      return {s.width * 4, 0, 0, s.width * 4 * s.height};
  }
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  static_cast<PipeWireOutput::Impl*>(data)->stateChanged(state, error);
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
  if (id == SPA_PARAM_Format && param) static_cast<PipeWireOutput::Impl*>(data)->formatChanged(param);
}

// On the loop, once the node has gone a while without any reader linked. PipeWire keeps a
// node's buffers after its readers leave, less those a reader still held when it was killed:
// the next reader at the same format would get only a frame in every few. Suspending the node,
// as a session manager does with an idle device, makes the next reader negotiate afresh with a
// full set; the node itself stays, so readers that remember it find it.
void onIdle(void* data, uint64_t) {
  auto* impl = static_cast<PipeWireOutput::Impl*>(data);
  if (impl->detached || impl->streaming || !impl->links.empty()) return;
  uint32_t id = pw_stream_get_node_id(impl->stream);
  if (id == SPA_ID_INVALID) return;
  auto* node = static_cast<pw_node*>(pw_registry_bind(impl->registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
  if (!node) return;
  const spa_command suspend = SPA_NODE_COMMAND_INIT(SPA_NODE_COMMAND_Suspend);
  pw_node_send_command(node, &suspend);
  pw_proxy_destroy(reinterpret_cast<pw_proxy*>(node));
}

void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
  auto* impl = static_cast<PipeWireOutput::Impl*>(data);
  if (std::strcmp(type, PW_TYPE_INTERFACE_Link) != 0 || !props) return;
  const char* node = spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE);
  if (!node || std::strtoul(node, nullptr, 10) != pw_stream_get_node_id(impl->stream)) return;
  impl->links.insert(id);
  impl->updateIdleTimer();
}

void onGlobalRemove(void* data, uint32_t id) {
  auto* impl = static_cast<PipeWireOutput::Impl*>(data);
  if (impl->links.erase(id)) impl->updateIdleTimer();
}

void onCoreError(void* data, uint32_t id, int, int res, const char* message) {
  std::fprintf(stderr, "tavio-camera: PipeWire error on %u: %s (%s)\n", id, message, spa_strerror(res));
  // The daemon went away (or closed our connection): the core is dead for good.
  auto* impl = static_cast<PipeWireOutput::Impl*>(data);
  if (id == PW_ID_CORE && res == -EPIPE && impl->lost) {
    auto lost = std::move(impl->lost);
    impl->lost = nullptr;
    lost();
  }
}

const pw_stream_events kStreamEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = onStateChanged;
  e.param_changed = onParamChanged;
  return e;
}();

const pw_registry_events kRegistryEvents = [] {
  pw_registry_events e{};
  e.version = PW_VERSION_REGISTRY_EVENTS;
  e.global = onGlobal;
  e.global_remove = onGlobalRemove;
  return e;
}();

const pw_core_events kCoreEvents = [] {
  pw_core_events e{};
  e.version = PW_VERSION_CORE_EVENTS;
  e.error = onCoreError;
  return e;
}();

}  // namespace

PipeWireOutput::Impl::~Impl() {
  if (loop) pw_thread_loop_stop(loop);
  if (idleTimer) pw_loop_destroy_source(pw_thread_loop_get_loop(loop), idleTimer);
  if (registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
  if (stream) pw_stream_destroy(stream);
  if (core) pw_core_disconnect(core);
  if (context) pw_context_destroy(context);
  if (loop) pw_thread_loop_destroy(loop);
}

void PipeWireOutput::Impl::stateChanged(pw_stream_state state, const char* error) {
  if (state == PW_STREAM_STATE_ERROR) std::fprintf(stderr, "tavio-camera: PipeWire stream error: %s\n", error);
  bool now = state == PW_STREAM_STATE_STREAMING;
  if (detached || now == streaming) return;
  streaming = now;
  updateIdleTimer();
  if (now)
    output.source().startStream();
  else
    output.source().stopStream();
}

void PipeWireOutput::Impl::updateIdleTimer() {
  timespec idle{0, 0};  // disarmed
  if (!streaming && links.empty()) idle = {kIdleBeforeSuspendNs / 1'000'000'000, kIdleBeforeSuspendNs % 1'000'000'000};
  pw_loop_update_timer(pw_thread_loop_get_loop(loop), idleTimer, &idle, nullptr, false);
}

void PipeWireOutput::Impl::formatChanged(const spa_pod* param) {
  uint32_t mediaType = 0, mediaSubtype = 0;
  spa_video_info_raw info{};
  if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
      mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0 || detached)
    return;
  format = info.format;
  size = {int32_t(info.size.width), int32_t(info.size.height)};
  for (size_t i = 0; i < kFormats.size(); ++i) {
    if (kFormats[i] == size) {
      Properties active;
      active[std::string(property::activeFormatIndex)] = int64_t(i);
      output.source().setStreamProperties(active);
    }
  }
  Layout layout = layoutFor(format, size);
  uint8_t bytes[512];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
  const spa_pod* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
      SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(layout.size),
      SPA_PARAM_BUFFERS_stride, SPA_POD_Int(layout.stride), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  pw_stream_update_params(stream, &buffers, 1);
}

// The frame goes into a buffer and the buffer into the stream's queue before the graph runs,
// so the cycle it triggers carries it: filling in the process callback would leave every
// frame waiting for the next trigger.
void PipeWireOutput::Impl::deliver(const SampleBuffer& buffer) {
  if (!buffer.image) return;
  pw_thread_loop_lock(loop);
  if (streaming && !detached) {
    write(*buffer.image);
    if (pw_stream_is_driving(stream)) pw_stream_trigger_process(stream);
  }
  pw_thread_loop_unlock(loop);
}

void PipeWireOutput::Impl::write(const PixelBuffer& image) {
  if (image.width != size.width || image.height != size.height) return;
  pw_buffer* b = pw_stream_dequeue_buffer(stream);
  if (!b) return;  // every buffer is with the readers: this frame is dropped
  spa_data& d = b->buffer->datas[0];
  Layout layout = layoutFor(format, size);
  auto* out = static_cast<uint8_t*>(d.data);
  if (!out || d.maxsize < uint32_t(layout.size)) {
    d.chunk->size = 0;
  } else {
    if (format == SPA_VIDEO_FORMAT_I420) {
      uint8_t* u = out + layout.chromaOffset;
      uint8_t* v = u + (layout.size - layout.chromaOffset) / 2;
      libyuv::ARGBToI420(image.data, image.stride, out, layout.stride, u, layout.chromaStride, v, layout.chromaStride,
                         size.width, size.height);
    } else if (format == SPA_VIDEO_FORMAT_YUY2) {
      libyuv::ARGBToYUY2(image.data, image.stride, out, layout.stride, size.width, size.height);
    } else {
      libyuv::CopyPlane(image.data, image.stride, out, layout.stride, size.width * 4, size.height);
    }
    d.chunk->offset = 0;
    d.chunk->stride = layout.stride;
    d.chunk->size = uint32_t(layout.size);
  }
  pw_stream_queue_buffer(stream, b);
}

int PipeWireOutput::Impl::connect() {
  uint8_t bytes[4096];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof(bytes));
  std::vector<const spa_pod*> params;
  for (uint32_t format : kPixelFormats)
    for (Size s : kFormats)
      if (offered(format, s)) params.push_back(enumFormat(&b, format, s));
  return pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                           pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params.data(),
                           uint32_t(params.size()));
}

PipeWireOutput::PipeWireOutput(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

PipeWireOutput::~PipeWireOutput() = default;

void PipeWireOutput::detach() {
  pw_thread_loop_lock(impl->loop);
  impl->detached = true;
  impl->lost = nullptr;
  pw_stream_disconnect(impl->stream);
  pw_thread_loop_unlock(impl->loop);
}

std::unique_ptr<PipeWireOutput> PipeWireOutput::create(ExtensionStream& stream, std::function<void()> lost,
                                                       std::string* error) {
  auto impl = std::make_unique<Impl>(stream);
  impl->lost = std::move(lost);
  impl->loop = pw_thread_loop_new("tavio-pipewire", nullptr);
  if (!impl->loop) {
    *error = "cannot create a PipeWire loop";
    return nullptr;
  }
  impl->context = pw_context_new(pw_thread_loop_get_loop(impl->loop), nullptr, 0);
  if (!impl->context) {
    *error = "cannot create a PipeWire context";
    return nullptr;
  }
  if (pw_thread_loop_start(impl->loop) < 0) {
    *error = "cannot start the PipeWire loop";
    return nullptr;
  }
  pw_thread_loop_lock(impl->loop);
  impl->core = pw_context_connect(impl->context, nullptr, 0);
  if (!impl->core) {
    *error = std::string("cannot connect to PipeWire: ") + std::strerror(errno);
    pw_thread_loop_unlock(impl->loop);
    return nullptr;
  }
  pw_core_add_listener(impl->core, &impl->coreListener, &kCoreEvents, impl.get());
  pw_properties* props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS,
      "Video/Source", PW_KEY_NODE_NAME, std::string(kPipeWireNodeName).c_str(), PW_KEY_NODE_DESCRIPTION,
      std::string(kDeviceName).c_str(), PW_KEY_NODE_NICK, std::string(kDeviceName).c_str(), nullptr);
  impl->stream = pw_stream_new(impl->core, std::string(kDeviceName).c_str(), props);
  if (!impl->stream) {
    *error = "cannot create the PipeWire stream";
    pw_thread_loop_unlock(impl->loop);
    return nullptr;
  }
  pw_stream_add_listener(impl->stream, &impl->streamListener, &kStreamEvents, impl.get());
  impl->idleTimer = pw_loop_add_timer(pw_thread_loop_get_loop(impl->loop), onIdle, impl.get());
  impl->registry = pw_core_get_registry(impl->core, PW_VERSION_REGISTRY, 0);
  if (impl->registry) pw_registry_add_listener(impl->registry, &impl->registryListener, &kRegistryEvents, impl.get());
  int res = impl->connect();
  pw_thread_loop_unlock(impl->loop);
  if (res < 0) {
    *error = std::string("cannot connect the PipeWire stream: ") + spa_strerror(res);
    return nullptr;
  }
  Impl* raw = impl.get();
  stream.addReader([raw](const SampleBuffer& buffer) { raw->deliver(buffer); });
  return std::unique_ptr<PipeWireOutput>(new PipeWireOutput(std::move(impl)));
}

}  // namespace tavio::camera
