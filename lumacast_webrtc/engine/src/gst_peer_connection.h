// One peer connection: a pipeline holding a webrtcbin that answers offers and decodes what
// arrives. Private to the engine.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QObject>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gst_stream.h"
#include "lumacast_engine/gst_engine.h"

namespace lumacast {

// What GStreamer threads may reach: a way onto the Qt loop that closes with the connection.
class MainLoopPost {
 public:
  explicit MainLoopPost(QObject* context) : context_(context) {}
  void post(std::function<void()> task);
  void shut();
  bool open();

 private:
  std::mutex mutex_;
  QObject* context_;
};

class GstPeerConnection : public PeerConnection {
 public:
  GstPeerConnection(const GstEngine::Options& options, const RtcConfiguration& configuration);
  ~GstPeerConnection() override;

  void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  QCoro::Task<> setRemoteDescription(SessionDescription description) override;
  QCoro::Task<std::optional<SessionDescription>> getRemoteDescription() override;
  QCoro::Task<> addCandidate(IceCandidate candidate) override;
  QCoro::Task<SessionDescription> createAnswer() override;
  QCoro::Task<> setLocalDescription(SessionDescription description) override;
  QCoro::Task<std::vector<StatsReport>> getStats() override;
  QCoro::Task<> close() override;
  // What this connection receives; the engine moves its audio to another output.
  const std::shared_ptr<GstStream>& stream() const { return stream_; }

 private:
  static void onIceCandidate(GstElement* webrtc, guint mline, gchar* candidate, gpointer self);
  static void onConnectionState(GObject* webrtc, GParamSpec* spec, gpointer self);
  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer self);
  static void onNewTransceiver(GstElement* webrtc, GstWebRTCRTPTransceiver* transceiver, gpointer self);
  static void linkReceivedPad(GstPad* pad, GstPeerConnection* self);
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
  static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer unused);
  // Any thread, never throws: the connection ends as failed, the receiver carries on.
  void fail(const char* what, const char* why) noexcept;
  // Runs a GStreamer callback's body; what it throws fails the connection instead of crossing GLib.
  template <typename Body>
  void guarded(const char* what, Body&& body) noexcept;
  void preferDecodableCodecs(const GstSDPMessage* offer);
  void completeStats(std::vector<StatsReport>& reports) const;
  std::map<guint, gint> lossBySsrc() const;
  void shutDown();

  struct Source {
    std::string kind;      // "video" or "audio"
    std::string encoding;  // RTP encoding name
  };

  QObject context_;
  std::shared_ptr<MainLoopPost> post_;
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  Handlers handlers_;
  std::optional<SessionDescription> remote_;
  std::vector<std::string> mids_;
  std::mutex preferencesMutex_;
  std::vector<GstCaps*> preferences_;  // codec preferences of the offer's media sections, by index
  std::shared_ptr<GstStream> stream_;  // made up front: streaming threads reach it
  std::map<guint, Source> sources_;  // by SSRC
  PeerConnectionState lastState_ = PeerConnectionState::new_;
  bool closed_ = false;
};

}  // namespace lumacast
