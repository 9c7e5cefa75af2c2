#include "gst_peer_connection.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <string_view>

#include "audio_output.h"
#include "engine_log.h"

namespace lumacast {

namespace {

// Compared as a whole string against the offer's extmap lines, and written back into the codec
// preferences as the value of the extmap field.
constexpr std::string_view kTransportCc = "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
// What the receiver decodes, by RTP encoding name.
constexpr std::array<std::string_view, 5> kDecodable = {"VP8", "VP9", "H264", "H265", "OPUS"};

// Addresses of the interfaces that are up, loopback included; IPv6 link-local ones are left out
// because their candidates need a scope the peer cannot use.
std::vector<std::string> interfaceAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  // A failed lookup gives an empty list, which the constructor treats like no addresses at all:
  // the ICE agent is then left with its default gathering.
  if (getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may have no address, so the pointer is tested before its family is read.
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) continue;
    // Sized for the longest IPv6 text, so it holds an IPv4 address as well. It is declared inside
    // the loop and starts zeroed for each entry.
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* address = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
      if (IN6_IS_ADDR_LINKLOCAL(address)) continue;
      inet_ntop(AF_INET6, address, text, sizeof text);
    } else {
      continue;
    }
    addresses.emplace_back(text);
  }
  freeifaddrs(list);
  return addresses;
}

// A GstPromise whose reply a coroutine awaits on the Qt loop. Once waited on, webrtcbin holds
// the only reference, so a promise it drops without replying (a closing pipeline) ends the
// wait too instead of keeping the coroutine, and the connection it holds, forever.
class Reply {
 public:
  // The promise gets its own heap-allocated shared_ptr to the state, because webrtcbin may reply
  // or drop the promise on another thread after this object is gone. The state lives until both
  // sides have let go; release() deletes the promise's share.
  Reply() : state_(std::make_shared<State>()) {
    state_->done.start();
    promise_ = gst_promise_new_with_change_func(&Reply::changed, new std::shared_ptr<State>(state_), &Reply::release);
  }
  // Still holds the promise only when wait() was not reached, for instance when something threw
  // before it; wait() leaves promise_ null.
  ~Reply() {
    if (promise_) gst_promise_unref(promise_);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  GstPromise* promise() const { return promise_; }

  // The reply structure (owned by this object), or EngineError when webrtcbin reported one.
  QCoro::Task<const GstStructure*> wait() {
    QFuture<void> future = state_->done.future();
    // Dropped before the suspension, not after it. With a reference kept here, a promise abandoned
    // by webrtcbin would not be freed, release() would not run and the await would not end.
    gst_promise_unref(std::exchange(promise_, nullptr));
    co_await future;
    if (!state_->replied) throw EngineError("webrtcbin gave no reply");
    const GstStructure* reply = state_->reply;
    GError* error = nullptr;
    // gst_structure_get hands out a copy of the error, so the message is saved first and the copy
    // freed before throwing.
    if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error) {
      const std::string message = error->message;
      g_error_free(error);
      throw EngineError(message);
    }
    co_return reply;
  }

 private:
  struct State {
    QPromise<void> done;
    // Written before done finishes.
    bool replied = false;
    GstStructure* reply = nullptr;
    ~State() {
      if (reply) gst_structure_free(reply);
    }
  };

  // Runs on the thread that settles the promise. The result is already decided at this point, so
  // gst_promise_wait returns at once and merely tells a reply from an interruption or expiry,
  // which leave replied false and make wait() throw.
  static void changed(GstPromise* promise, gpointer data) {
    State& state = **static_cast<std::shared_ptr<State>*>(data);
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED && !state.replied) {
      state.replied = true;
      // Copied because the promise owns its reply and may be freed before the coroutine resumes on
      // the Qt loop.
      if (const GstStructure* reply = gst_promise_get_reply(promise)) state.reply = gst_structure_copy(reply);
    }
    state.done.finish();
  }
  // Runs when the promise is freed. After a reply the future is already finished and a second
  // finish() changes nothing; for a promise dropped unanswered this call is what wakes wait(),
  // which then finds replied false.
  static void release(gpointer data) {
    auto* state = static_cast<std::shared_ptr<State>*>(data);
    (*state)->done.finish();
    delete state;
  }

  std::shared_ptr<State> state_;
  GstPromise* promise_ = nullptr;
};

// Ignores ASCII case, so "opus" matches "OPUS". The sizes are compared first because the
// string_view need not be null-terminated and a prefix must not count: "VP80" is rejected on its
// length of 4 against 3.
bool decodable(std::string_view encoding) {
  for (auto name : kDecodable) {
    if (encoding.size() == name.size() && g_ascii_strncasecmp(encoding.data(), name.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

// The caps fields ("extmap-<id>") of the media section's transport-wide congestion-control
// extension, the same for every codec of the section.
std::vector<std::string> transportCcExtmapFields(const GstSDPMedia* media) {
  std::vector<std::string> fields;
  for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
    const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, a);
    if (g_strcmp0(attribute->key, "extmap") != 0 || !attribute->value) continue;
    const std::string_view value = attribute->value;
    const auto space = value.find(' ');
    if (space == std::string_view::npos || value.substr(space + 1) != kTransportCc) continue;
    fields.push_back("extmap-" + std::string(value.substr(0, space)));
  }
  return fields;
}

// The media section a decoder's input came from, kept on the decoder.
constexpr const char* kMlineKey = "tavio-mline";

// The sender's track id ("a=msid:<stream> <track>"), else one made from the section's mid.
std::string audioTrackId(const GstSDPMedia* media, const std::string& mid) {
  if (const char* msid = gst_sdp_media_get_attribute_val(media, "msid")) {
    const std::string_view value = msid;
    const auto space = value.find(' ');
    if (space != std::string_view::npos && space + 1 < value.size()) return std::string(value.substr(space + 1));
  }
  return "audio-" + mid;
}

// Null when the element is missing: chain() then fails, after dropping the ones that were made.
GstElement* make(const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (!element) qCDebug(lcEngine, "GStreamer element missing: %s", factory);
  return element;
}

// Adds the elements to the pipeline, links them in order, syncs their state and returns the
// first one's sink pad. Throws EngineError, adding nothing, when one of them is missing.
GstPad* chain(GstElement* pipeline, std::initializer_list<GstElement*> elements) {
  if (std::find(elements.begin(), elements.end(), nullptr) != elements.end()) {
    for (GstElement* element : elements) {
      // No bin owns these elements yet. Sinking the floating reference first turns it into an
      // ordinary one, and dropping that frees the element.
      if (element) gst_object_unref(gst_object_ref_sink(element));
    }
    throw EngineError("a GStreamer element is missing");
  }
  GstElement* previous = nullptr;
  for (GstElement* element : elements) {
    // Added before being linked, since elements need a common parent for gst_element_link to join
    // them.
    gst_bin_add(GST_BIN(pipeline), element);
    if (previous) gst_element_link(previous, element);
    previous = element;
  }
  for (GstElement* element : elements) gst_element_sync_state_with_parent(element);
  return gst_element_get_static_pad(*elements.begin(), "sink");
}

// Decoded video as I420, handed on by the connection on the streaming thread without waiting for
// the clock: the frame sinks pace themselves. Each renderer writes it as BGRA where it is wanted.
GstElement* videoSink(GstFlowReturn (*newSample)(GstAppSink*, gpointer), gpointer data) {
  GstElement* sink = make("appsink");
  if (!sink) return nullptr;
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
  g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = newSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, data, nullptr);
  return sink;
}

void linkOrWarn(GstPad* source, GstPad* sink) {
  if (gst_pad_link(source, sink) != GST_PAD_LINK_OK) qCDebug(lcEngine, "could not link a received pad");
  gst_object_unref(sink);
}

PeerConnectionState stateOf(GstWebRTCPeerConnectionState state) {
  switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return PeerConnectionState::connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return PeerConnectionState::connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return PeerConnectionState::disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return PeerConnectionState::failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return PeerConnectionState::closed;
    default: return PeerConnectionState::new_;
  }
}

// The caller owns the result. Both callers pass it to gst_webrtc_session_description_new, which
// takes it over. Unparsable text throws before webrtcbin sees anything.
GstSDPMessage* parseSdp(const std::string& text) {
  GstSDPMessage* sdp = nullptr;
  gst_sdp_message_new(&sdp);
  if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()), static_cast<guint>(text.size()),
                                   sdp) != GST_SDP_OK) {
    gst_sdp_message_free(sdp);
    throw EngineError("unreadable SDP");
  }
  return sdp;
}

// "bytes-received" -> "bytesReceived", the W3C spelling.
std::string camelCase(std::string_view name) {
  std::string out;
  bool upper = false;
  for (char c : name) {
    if (c == '-') {
      upper = true;
      continue;
    }
    // The cast to unsigned char is required because toupper is undefined for negative char values.
    // A run of dashes counts as one, so "a--b" gives "aB".
    out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    upper = false;
  }
  return out;
}

const char* statsTypeName(GstWebRTCStatsType type) {
  switch (type) {
    case GST_WEBRTC_STATS_CODEC: return "codec";
    case GST_WEBRTC_STATS_INBOUND_RTP: return "inbound-rtp";
    case GST_WEBRTC_STATS_OUTBOUND_RTP: return "outbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP: return "remote-inbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_OUTBOUND_RTP: return "remote-outbound-rtp";
    case GST_WEBRTC_STATS_PEER_CONNECTION: return "peer-connection";
    case GST_WEBRTC_STATS_TRANSPORT: return "transport";
    case GST_WEBRTC_STATS_CANDIDATE_PAIR: return "candidate-pair";
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE: return "local-candidate";
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE: return "remote-candidate";
    case GST_WEBRTC_STATS_CERTIFICATE: return "certificate";
    default: return "other";
  }
}

// Numbers of any width become doubles, which hold integers exactly up to 2^53, so a 32-bit SSRC
// survives the trip. A value with no conversion to double, such as a nested structure, gives JSON
// null, and reportOf leaves that field out.
nlohmann::json jsonOf(const GValue* value) {
  if (G_VALUE_HOLDS_STRING(value)) return g_value_get_string(value) ? g_value_get_string(value) : "";
  if (G_VALUE_HOLDS_BOOLEAN(value)) return static_cast<bool>(g_value_get_boolean(value));
  GValue number = G_VALUE_INIT;
  g_value_init(&number, G_TYPE_DOUBLE);
  nlohmann::json out;
  if (g_value_type_transformable(G_VALUE_TYPE(value), G_TYPE_DOUBLE) && g_value_transform(value, &number)) {
    out = g_value_get_double(&number);
  }
  g_value_unset(&number);
  return out;
}

StatsReport reportOf(const GstStructure* structure) {
  StatsReport report;
  // Zero-initialised so that a structure without a "type" field reads as "other" instead of an
  // indeterminate value.
  GstWebRTCStatsType type{};
  gst_structure_get(structure, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr);
  report.type = statsTypeName(type);
  if (const char* id = gst_structure_get_string(structure, "id")) report.id = id;
  for (int i = 0; i < gst_structure_n_fields(structure); ++i) {
    const char* name = gst_structure_nth_field_name(structure, i);
    if (std::string_view(name) == "type" || std::string_view(name) == "id") continue;
    auto value = jsonOf(gst_structure_get_value(structure, name));
    if (!value.is_null()) report.values[camelCase(name)] = std::move(value);
  }
  return report;
}

}  // namespace

// A task already queued when the connection shuts is dropped too: no handler runs after close.
void MainLoopPost::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (!context_) return;
  QMetaObject::invokeMethod(
      context_,
      [this, task = std::move(task)] {
        // open() has released the mutex before the task starts, so a task may itself call shut(),
        // as the one posted by fail() does through shutDown().
        if (open()) task();
      },
      Qt::QueuedConnection);
}

bool MainLoopPost::open() {
  std::lock_guard lock(mutex_);
  return context_ != nullptr;
}

// Meant for the thread that runs the tasks: a task is then either finished or sees open() return
// false. From another thread, one that has passed its check could still be running.
void MainLoopPost::shut() {
  std::lock_guard lock(mutex_);
  context_ = nullptr;
}

// The initialisers depend on member order: context_ is declared before post_, which keeps its
// address, and stream_ exists before any streaming thread can start. The destructor does not run
// when a constructor throws, so both failure paths release the pipeline themselves.
GstPeerConnection::GstPeerConnection(const GstEngine::Options& options, const RtcConfiguration& configuration)
    : post_(std::make_shared<MainLoopPost>(&context_)),
      stream_(std::make_shared<GstStream>("remote", options.audioOutput)) {
  pipeline_ = gst_pipeline_new(nullptr);
  webrtc_ = make("webrtcbin");
  if (!webrtc_) {
    gst_object_unref(pipeline_);
    throw EngineError("GStreamer element missing: webrtcbin");
  }
  // The pipeline now owns webrtc_, which stays a borrowed pointer and is not released separately.
  gst_bin_add(GST_BIN(pipeline_), webrtc_);
  // Sets the enum property from its text form, for example "max-bundle".
  gst_util_set_object_arg(G_OBJECT(webrtc_), "bundle-policy", configuration.bundlePolicy.c_str());
  // Configured addresses win even when withLoopback is set. With neither, the list stays empty and
  // the agent is not touched.
  const std::vector<std::string> addresses =
      !options.localIpAddresses.empty() ? options.localIpAddresses
      : options.withLoopback            ? interfaceAddresses()
                                        : std::vector<std::string>{};
  if (!addresses.empty()) {
    GObject* agent = nullptr;
    g_object_get(webrtc_, "ice-agent", &agent, nullptr);
    for (const auto& address : addresses) {
      gboolean added = FALSE;
      g_signal_emit_by_name(agent, "add-local-ip-address", address.c_str(), &added);
    }
    g_object_unref(agent);
  }
  // Connected before the pipeline goes to PLAYING, so nothing webrtcbin emits while starting is
  // missed. All four pass this as data, which is what lets shutDown() disconnect them in one call.
  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(&GstPeerConnection::onIceCandidate), this);
  g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(&GstPeerConnection::onConnectionState), this);
  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&GstPeerConnection::onPadAdded), this);
  g_signal_connect(webrtc_, "on-new-transceiver", G_CALLBACK(&GstPeerConnection::onNewTransceiver), this);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
  gst_bus_set_sync_handler(bus, &GstPeerConnection::onBusMessage, nullptr, nullptr);
  gst_object_unref(bus);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    shutDown();
    gst_object_unref(pipeline_);
    throw EngineError("the WebRTC pipeline does not start");
  }
}

GstPeerConnection::~GstPeerConnection() {
  shutDown();
  gst_object_unref(pipeline_);
  for (GstCaps* caps : preferences_) gst_caps_unref(caps);
  // The pipeline's streaming threads freed their frames into malloc arenas of their own, which
  // glibc keeps resident; without this, every phone that comes and goes leaves some behind.
  malloc_trim(0);
}

// Runs its steps once; later calls return at once, so close(), fail() and the destructor can each
// call it. It belongs on the Qt loop: going to NULL waits for the streaming threads, and a
// streaming thread doing it would wait for itself.
void GstPeerConnection::shutDown() {
  if (closed_) return;
  closed_ = true;
  // First, so that callbacks still running on GStreamer threads can no longer queue work while the
  // rest is taken down.
  post_->shut();
  g_signal_handlers_disconnect_by_data(webrtc_, this);
  // Decoder signals and appsink callbacks also carry this pointer and are not covered by the
  // disconnect above. They end here, because the state change returns after the streaming threads
  // have stopped.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
}

void GstPeerConnection::fail(const char* what, const char* why) noexcept {
  qCDebug(lcEngine, "%s failed, the connection ends: %s", what, why);
  try {
    post_->post([this] {
      if (closed_) return;
      shutDown();
      lastState_ = PeerConnectionState::failed;
      if (handlers_.onConnectionState) handlers_.onConnectionState(PeerConnectionState::failed);
    });
  } catch (const std::exception& error) {
    qCDebug(lcEngine, "a failed connection could not be reported: %s", error.what());
  }
}

template <typename Body>
void GstPeerConnection::guarded(const char* what, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    fail(what, error.what());
  } catch (...) {
    fail(what, "unknown error");
  }
}

// Nobody pops this bus, so every message is dropped here rather than piling up for the whole
// session; errors are logged.
GstBusSyncReply GstPeerConnection::onBusMessage(GstBus*, GstMessage* message, gpointer) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    qCDebug(lcEngine, "GStreamer error in %s: %s", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "");
    if (error) g_error_free(error);
  }
  gst_message_unref(message);
  return GST_BUS_DROP;
}

GstFlowReturn GstPeerConnection::onNewSample(GstAppSink* appsink, gpointer data) {
  auto* self = static_cast<GstPeerConnection*>(data);
  GstFlowReturn result = GST_FLOW_OK;
  self->guarded("handing on a decoded frame", [&] {
    GstSample* sample = gst_app_sink_pull_sample(appsink);
    if (!sample) return;
    GstVideoInfo info;
    GstVideoFrame frame;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
      try {
        self->stream_->deliver(sample, frame);
      } catch (...) {
        gst_video_frame_unmap(&frame);
        gst_sample_unref(sample);
        result = GST_FLOW_ERROR;
        throw;
      }
      gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
  });
  return result;
}

// The candidate text belongs to the emitter and is copied before posting. A null or empty one
// becomes an absent value.
void GstPeerConnection::onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto* self = static_cast<GstPeerConnection*>(data);
  self->guarded("passing on an ICE candidate", [&] {
    std::optional<std::string> text;
    if (candidate && *candidate) text = candidate;
    self->post_->post([self, mline, text] {
      if (!self->handlers_.onIceCandidate) return;
      std::optional<std::string> mid;
      // Looked up on the Qt loop, where mids_ is written. With mids_ {"a", "v"}, section 1 gives
      // "v", while section 2 is out of range and goes out with its index alone.
      if (mline < self->mids_.size()) mid = self->mids_[mline];
      self->handlers_.onIceCandidate(IceCandidate{text, mid, mline});
    });
  });
}

void GstPeerConnection::onConnectionState(GObject* webrtc, GParamSpec*, gpointer data) {
  auto* self = static_cast<GstPeerConnection*>(data);
  GstWebRTCPeerConnectionState state{};
  g_object_get(webrtc, "connection-state", &state, nullptr);
  self->guarded("passing on the connection state", [&] {
    self->post_->post([self, state] {
      // Stored before the handler runs, so a handler that asks for statistics gets a pair state
      // matching the state it was just told.
      self->lastState_ = stateOf(state);
      if (self->handlers_.onConnectionState) self->handlers_.onConnectionState(stateOf(state));
    });
  });
}

void GstPeerConnection::onPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* self = static_cast<GstPeerConnection*>(data);
  self->guarded("linking a received pad", [&] { linkReceivedPad(pad, self); });
}

// Streaming thread. Every pad gets linked, or the shared transport stalls: RTP to a decoder,
// anything else to a fake sink.
void GstPeerConnection::linkReceivedPad(GstPad* pad, GstPeerConnection* self) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  // webrtcbin's thread: the kind and codec of each source, which its statistics mix up
  // between streams of one transport.
  Source source;
  guint ssrc = 0;
  if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
    const GstStructure* rtp = gst_caps_get_structure(caps, 0);
    gst_structure_get_uint(rtp, "ssrc", &ssrc);
    if (const char* media = gst_structure_get_string(rtp, "media")) source.kind = media;
    if (const char* encoding = gst_structure_get_string(rtp, "encoding-name")) source.encoding = encoding;
    gst_caps_unref(caps);
  }
  if (!decodable(source.encoding)) {
    linkOrWarn(pad, chain(self->pipeline_, {make("fakesink")}));
    return;
  }
  GstElement* decoder = make("decodebin");
  if (!decoder) throw EngineError("GStreamer element missing: decodebin");
  guint mline = 0;
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_object_get(pad, "transceiver", &transceiver, nullptr);
  if (transceiver) {
    g_object_get(transceiver, "mlineindex", &mline, nullptr);
    gst_object_unref(transceiver);
  }
  g_object_set_data(G_OBJECT(decoder), kMlineKey, GUINT_TO_POINTER(mline));
  static constexpr auto linkDecoded = [](GstElement* decoder, GstPad* decoded, gpointer data) {
                     auto* self = static_cast<GstPeerConnection*>(data);
                     GstCaps* caps = gst_pad_get_current_caps(decoded);
                     const std::string name = caps ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
                     if (caps) gst_caps_unref(caps);
                     if (name == "video/x-raw") {
                       // No queue: the frame is converted and handed on in the decoder's thread,
                       // which the frame sinks never hold up (they copy and return), saving a
                       // thread and a wake-up per frame.
                       GstElement* sink = videoSink(&GstPeerConnection::onNewSample, self);
                       linkOrWarn(decoded, chain(self->pipeline_, {make("videoconvert"), sink}));
                     } else if (name == "audio/x-raw") {
                       // The track was made from the offer; it brings the sink for its output.
                       const auto track = self->stream_->audioTrackFor(
                           GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(decoder), kMlineKey)));
                       if (!track) {
                         linkOrWarn(decoded, chain(self->pipeline_, {make("fakesink")}));
                         return;
                       }
                       // No queue either: the sink plays without waiting for the clock, so the
                       // decoder's thread hands each packet's sound on and returns.
                       GstElement* volume = make("volume");
                       GstPad* input = chain(self->pipeline_, {make("audioconvert"), volume});
                       track->play(volume);
                       linkOrWarn(decoded, input);
                     } else {
                       linkOrWarn(decoded, chain(self->pipeline_, {make("fakesink")}));
                     }
                   };
  g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement* decoder, GstPad* decoded, gpointer data) {
                     static_cast<GstPeerConnection*>(data)->guarded(
                         "linking a decoded pad", [&] { linkDecoded(decoder, decoded, data); });
                   }),
                   self);
  linkOrWarn(pad, chain(self->pipeline_, {decoder}));
  self->post_->post([self, ssrc, source] {
    self->sources_[ssrc] = source;
    if (self->handlers_.onTrack) self->handlers_.onTrack({self->stream_});
  });
}

QCoro::Task<> GstPeerConnection::setRemoteDescription(SessionDescription description) {
  GstSDPMessage* sdp = parseSdp(description.sdp);
  std::vector<std::string> mids;
  for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(sdp, i);
    const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
    // One entry per section, so a position in mids_ equals the media line index; a section without
    // a mid gets its index as text.
    mids.push_back(mid ? mid : std::to_string(i));
    // Audio tracks exist from the offer on, so a mute set as the stream arrives holds. Port 0
    // rejects a section, unless it is bundled.
    const bool used = gst_sdp_media_get_port(media) != 0 || gst_sdp_media_get_attribute_val(media, "bundle-only");
    if (used && g_strcmp0(gst_sdp_media_get_media(media), "audio") == 0) {
      stream_->addAudio(i, audioTrackId(media, mids.back()));
    }
  }
  // Anything but "offer" is treated as an answer.
  const auto type = description.type == "offer" ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER;
  // Has to come before the signal, because onNewTransceiver reads the preferences while webrtcbin
  // works on the description.
  preferDecodableCodecs(sdp);
  GstWebRTCSessionDescription* remote = gst_webrtc_session_description_new(type, sdp);
  Reply reply;
  g_signal_emit_by_name(webrtc_, "set-remote-description", remote, reply.promise());
  // The description took over sdp, so this frees both.
  gst_webrtc_session_description_free(remote);
  co_await reply.wait();
  // Stored after webrtcbin has accepted the description. If the wait throws, the earlier values
  // stay, and addCandidate keeps refusing when there were none.
  mids_ = std::move(mids);
  remote_ = std::move(description);
}

// webrtcbin would otherwise answer the offer's first codec even when nothing here decodes it.
// The congestion-control extension stays: without its feedback senders keep a low resolution.
void GstPeerConnection::preferDecodableCodecs(const GstSDPMessage* offer) {
  std::vector<GstCaps*> preferences;
  for (guint m = 0; m < gst_sdp_message_medias_len(offer); ++m) {
    const GstSDPMedia* media = gst_sdp_message_get_media(offer, m);
    const std::vector<std::string> transportCcFields = transportCcExtmapFields(media);
    GstCaps* preferred = gst_caps_new_empty();
    for (guint f = 0; f < gst_sdp_media_formats_len(media); ++f) {
      const int payload = std::atoi(gst_sdp_media_get_format(media, f));
      GstCaps* caps = gst_sdp_media_get_caps_from_media(media, payload);
      if (!caps) continue;
      GstStructure* s = gst_caps_get_structure(caps, 0);
      const char* encoding = gst_structure_get_string(s, "encoding-name");
      if (!encoding || !decodable(encoding)) {
        gst_caps_unref(caps);
        continue;
      }
      // The caps built from SDP carry a placeholder name; with this one they can match RTP caps.
      gst_structure_set_name(s, "application/x-rtp");
      for (const auto& field : transportCcFields) {
        gst_structure_set(s, field.c_str(), G_TYPE_STRING, std::string(kTransportCc).c_str(), nullptr);
      }
      // Takes over caps, so this path has no unref, unlike the skipped codecs above.
      gst_caps_append(preferred, caps);
    }
    // Pushed even when nothing in the section is decodable, to keep the list index equal to the
    // media line index.
    preferences.push_back(preferred);
  }
  // The lists are built without the lock, which then covers just the swap with webrtcbin's thread.
  std::lock_guard lock(preferencesMutex_);
  for (GstCaps* caps : preferences_) gst_caps_unref(caps);
  preferences_ = std::move(preferences);
}

// webrtcbin's thread, while it builds the answer: it makes one transceiver per offered section.
void GstPeerConnection::onNewTransceiver(GstElement*, GstWebRTCRTPTransceiver* transceiver, gpointer data) {
  auto* self = static_cast<GstPeerConnection*>(data);
  guint mline = 0;
  g_object_get(transceiver, "mlineindex", &mline, nullptr);
  self->guarded("preferring decodable codecs", [&] {
    // Held until the property is set, so preferDecodableCodecs cannot release these caps in the
    // meantime. An index beyond the list leaves the transceiver with webrtcbin's own choice.
    std::lock_guard lock(self->preferencesMutex_);
    if (mline < self->preferences_.size()) {
      g_object_set(transceiver, "codec-preferences", self->preferences_[mline], nullptr);
    }
  });
}

// Gives a copy, or an empty optional until a remote description has been accepted.
QCoro::Task<std::optional<SessionDescription>> GstPeerConnection::getRemoteDescription() {
  co_return std::optional<SessionDescription>(remote_);
}

// Throws when the remote description is still missing, as there is no media section to attach the
// candidate to. A missing index means section 0 and missing text is sent as an empty string. The
// signal has no reply, so the task completes without waiting.
QCoro::Task<> GstPeerConnection::addCandidate(IceCandidate candidate) {
  if (!remote_) throw EngineError("a candidate before the remote description");
  const guint mline = static_cast<guint>(candidate.sdpMLineIndex.value_or(0));
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, candidate.candidate.value_or("").c_str());
  co_return;
}

// Needs an accepted offer. It only produces the text: the caller has to pass the result to
// setLocalDescription for it to take effect.
QCoro::Task<SessionDescription> GstPeerConnection::createAnswer() {
  Reply reply;
  g_signal_emit_by_name(webrtc_, "create-answer", nullptr, reply.promise());
  // Points into reply, which stays in the coroutine frame until the function ends. The answer read
  // from it below is a separate copy and is freed here.
  const GstStructure* structure = co_await reply.wait();
  GstWebRTCSessionDescription* answer = nullptr;
  if (!structure || !gst_structure_get(structure, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr)) {
    throw EngineError("webrtcbin made no answer");
  }
  gchar* text = gst_sdp_message_as_text(answer->sdp);
  SessionDescription result{text, "answer"};
  g_free(text);
  gst_webrtc_session_description_free(answer);
  co_return result;
}

QCoro::Task<> GstPeerConnection::setLocalDescription(SessionDescription description) {
  GstSDPMessage* sdp = parseSdp(description.sdp);
  // Falls back to an offer for any other type, the reverse of setRemoteDescription.
  const auto type = description.type == "answer" ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER;
  GstWebRTCSessionDescription* local = gst_webrtc_session_description_new(type, sdp);
  Reply reply;
  g_signal_emit_by_name(webrtc_, "set-local-description", local, reply.promise());
  gst_webrtc_session_description_free(local);
  co_await reply.wait();
}

QCoro::Task<std::vector<StatsReport>> GstPeerConnection::getStats() {
  Reply reply;
  // The null argument stands for the pad and asks for the statistics of the whole connection.
  g_signal_emit_by_name(webrtc_, "get-stats", nullptr, reply.promise());
  const GstStructure* structure = co_await reply.wait();
  std::vector<StatsReport> reports;
  // Each field of the reply holds one statistics structure. A reply without a structure gives no
  // reports, and fields of another type are skipped.
  for (int i = 0; structure && i < gst_structure_n_fields(structure); ++i) {
    const GValue* value = gst_structure_get_value(structure, gst_structure_nth_field_name(structure, i));
    if (GST_VALUE_HOLDS_STRUCTURE(value)) reports.push_back(reportOf(gst_value_get_structure(value)));
  }
  completeStats(reports);
  co_return reports;
}

// Packets lost per received source, from the RTP session's own source statistics (one
// session: everything is bundled).
std::map<guint, gint> GstPeerConnection::lossBySsrc() const {
  std::map<guint, gint> loss;
  GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc_), "rtpbin");
  if (!rtpbin) return loss;
  GObject* session = nullptr;
  g_signal_emit_by_name(rtpbin, "get-internal-session", 0u, &session);
  if (session) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // "sources" is a GValueArray
    GValueArray* sources = nullptr;
    g_object_get(session, "sources", &sources, nullptr);
    for (guint i = 0; sources && i < sources->n_values; ++i) {
      GstStructure* stats = nullptr;
      g_object_get(g_value_get_object(g_value_array_get_nth(sources, i)), "stats", &stats, nullptr);
      guint ssrc = 0;
      gint lost = 0;
      // A source enters the map when both fields are present, so a missing count is not mistaken
      // for zero loss.
      if (stats && gst_structure_get_uint(stats, "ssrc", &ssrc) && gst_structure_get_int(stats, "packets-lost", &lost)) {
        loss[ssrc] = lost;
      }
      if (stats) gst_structure_free(stats);
    }
    if (sources) g_value_array_free(sources);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(session);
  }
  gst_object_unref(rtpbin);
  return loss;
}

// Fills in what webrtcbin 1.22 leaves out or gets wrong: each inbound source's kind and codec
// from its caps, its loss from the RTP session, frame size and rate from the decoded frames, and
// the pair state from the connection state (webrtcbin reports only the candidate ids).
void GstPeerConnection::completeStats(std::vector<StatsReport>& reports) const {
  const auto figures = stream_->videoFigures();
  const auto loss = lossBySsrc();
  // Collected apart and appended at the end, since growing reports inside the loop would
  // invalidate its iterators.
  std::vector<StatsReport> codecs;
  for (auto& report : reports) {
    if (report.type == "candidate-pair") {
      const bool connected = lastState_ == PeerConnectionState::connected;
      // Any state other than connected, a failed one included, reads as "in-progress" and not
      // nominated.
      report.values["state"] = connected ? "succeeded" : "in-progress";
      report.values["nominated"] = connected;
      continue;
    }
    if (report.type != "inbound-rtp" || !report.values.contains("ssrc")) continue;
    // jsonOf stored the SSRC as a double; it is converted back to an integer to match the map's
    // key. A source that was not recorded keeps its report unchanged.
    const auto found = sources_.find(report.values["ssrc"].get<guint>());
    if (found == sources_.end()) continue;
    const Source& source = found->second;
    report.values["kind"] = source.kind;
    if (const auto lost = loss.find(found->first); lost != loss.end()) report.values["packetsLost"] = lost->second;
    // Removed because kind now holds the media type taken from the caps, and the two could
    // disagree.
    report.values.erase("mediaType");
    // Gives each inbound report a codec entry of its own: a report with id "in1" points to
    // "codec-in1", whose mimeType is for example "video/H264".
    const std::string codecId = "codec-" + report.id;
    report.values["codecId"] = codecId;
    codecs.push_back(StatsReport{codecId, "codec", {{"mimeType", source.kind + "/" + source.encoding}}});
    if (source.kind == "video" && figures) {
      report.values["frameWidth"] = figures->width;
      report.values["frameHeight"] = figures->height;
      report.values["framesPerSecond"] = figures->framesPerSecond;
      report.values["framesDecoded"] = figures->framesDecoded;
    }
  }
  reports.insert(reports.end(), codecs.begin(), codecs.end());
}

// The pipeline is already stopped when the task completes, and no handler is called for the
// closing itself. Calling it again does nothing.
QCoro::Task<> GstPeerConnection::close() {
  shutDown();
  co_return;
}

}  // namespace lumacast
