// The engine answering a real webrtcbin sender over loopback: answer, ICE both ways, the
// connection coming up, the remote stream and received-video statistics.
#include "lumacast_engine/gst_engine.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "event_loop.h"
#include "toolkit/frame_tap.h"
#include "toolkit/qt_texture_registry.h"

using namespace lumacast;
using testsupport::await;
using testsupport::waitUntil;

namespace {

// A phone stand-in: a webrtcbin that offers VP8 video with congestion-control feedback and
// Opus audio on one bundled transport. Blocking waits are fine here: webrtcbin works on its own threads.
class Sender {
 public:
  // Builds the sending pipeline and starts it. The caps after the payloaders fix payload type 96
  // for video and 111 for audio, and the first test relies on 96 when it edits the offer text.
  Sender() {
    GError* error = nullptr;
    pipeline_ = gst_parse_launch(
        "videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=15/1 ! vp8enc deadline=1 ! "
        "rtpvp8pay pt=96 ! application/x-rtp,media=video,encoding-name=VP8,payload=96,"
        "extmap-1=(string)http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01 ! "
        "webrtcbin name=send bundle-policy=max-bundle "
        "audiotestsrc is-live=true wave=sine ! opusenc ! rtpopuspay pt=111 ! "
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! send.",
        &error);
    EXPECT_EQ(error, nullptr);
    webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_), "send");
    GObject* agent = nullptr;
    g_object_get(webrtc_, "ice-agent", &agent, nullptr);
    gboolean added = FALSE;
    // Gathers on loopback, like the address the tests give the engine, so both ends have
    // candidates that can reach each other.
    g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
    g_object_unref(agent);
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* text, gpointer self) {
                       // Runs on a GStreamer thread, so it only queues the candidate under the
                       // mutex; the test picks it up later with takeCandidates.
                       auto* sender = static_cast<Sender*>(self);
                       std::lock_guard lock(sender->mutex_);
                       sender->candidates_.push_back(IceCandidate{std::string(text), std::nullopt, mline});
                     }),
                     this);
    // Started last, once the address and the candidate handler are in place.
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }

  ~Sender() {
    // Stops the pipeline while the members its callback uses still exist.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    // Looking the element up by name gave a reference separate from the pipeline's, so both are
    // released.
    gst_object_unref(webrtc_);
    gst_object_unref(pipeline_);
  }

  // Creates an offer, makes it the local description and returns its text. Setting it starts
  // candidate gathering, so candidates can queue up before the receiver has even seen the offer.
  std::string offer() {
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc_, "create-offer", nullptr, promise);
    gst_promise_wait(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    // This hands out a copy, so the offer outlives the promise released on the next line and has
    // to be freed at the end.
    gst_structure_get(gst_promise_get_reply(promise), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(promise);
    promise = gst_promise_new();
    g_signal_emit_by_name(webrtc_, "set-local-description", offer, promise);
    gst_promise_wait(promise);
    gst_promise_unref(promise);
    gchar* text = gst_sdp_message_as_text(offer->sdp);
    std::string sdp = text;
    g_free(text);
    gst_webrtc_session_description_free(offer);
    return sdp;
  }

  void accept(const std::string& answerSdp) {
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new_from_text(answerSdp.c_str(), &sdp);
    // The description takes over the parsed message, so freeing the description below frees both.
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(webrtc_, "set-remote-description", answer, promise);
    // Waits until the answer is applied, so candidates added afterwards find a remote description
    // in place.
    gst_promise_wait(promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(answer);
  }

  void addCandidate(const IceCandidate& candidate) {
    // A candidate without a section index counts as belonging to section 0.
    g_signal_emit_by_name(webrtc_, "add-ice-candidate", static_cast<guint>(candidate.sdpMLineIndex.value_or(0)),
                          candidate.candidate->c_str());
  }

  std::vector<IceCandidate> takeCandidates() {
    std::lock_guard lock(mutex_);
    // Empties the queue in the same locked step, so a candidate is handed out once and none
    // arriving meanwhile is lost.
    return std::exchange(candidates_, {});
  }

 private:
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  std::mutex mutex_;
  std::vector<IceCandidate> candidates_;
};

// Offer, answer and ICE both ways with the sender, until done() holds.
bool negotiate(PeerConnection& connection, Sender& sender, const std::vector<IceCandidate>& local,
               const std::function<bool()>& done) {
  // The order matters: the answer needs the remote offer, and both ends have their descriptions
  // before candidates are exchanged.
  const std::string offer = sender.offer();
  await(connection.setRemoteDescription(SessionDescription{offer, "offer"}));
  const SessionDescription answer = await(connection.createAnswer());
  await(connection.setLocalDescription(answer));
  sender.accept(answer.sdp);
  // Counts the entries of local already handled, across polls. The connection's handler appends to
  // local in between, and an index stays valid when the vector grows. With 3 handled and 5
  // present, the next poll handles entries 3 and 4.
  std::size_t forwarded = 0;
  return waitUntil(
      [&] {
        for (const auto& c : sender.takeCandidates()) await(connection.addCandidate(c));
        for (; forwarded < local.size(); ++forwarded) {
          // An entry without candidate text is not sent on but still counted, so it is not looked
          // at again.
          if (local[forwarded].candidate) sender.addCandidate(local[forwarded]);
        }
        return done();
      },
      std::chrono::seconds(30));
}

}  // namespace

// Walks one connection through its whole life: negotiation with an edited offer, the remote
// stream, rendering through sink, target and texture, statistics, and finally close.
TEST(GstEngineTest, AnswersAWebrtcbinSenderAndReceivesItsVideo) {
  GstEngine::Options options;
  options.localIpAddresses = {"127.0.0.1"};
  GstEngine engine(options);
  Sender sender;
  auto connection = engine.createPeerConnection(RtcConfiguration{});
  std::vector<IceCandidate> local;
  std::vector<PeerConnectionState> states;
  std::shared_ptr<MediaStream> stream;
  connection->setHandlers({
      .onIceCandidate = [&](const IceCandidate& c) { local.push_back(c); },
      .onConnectionState = [&](PeerConnectionState s) { states.push_back(s); },
      .onTrack = [&](const std::vector<std::shared_ptr<MediaStream>>& streams) { stream = streams.at(0); },
  });

  // An offered codec nothing here decodes comes first: the answer must pass it over.
  std::string offer = sender.offer();
  // The whole line is matched, including its single payload type. If the sender offered anything
  // else, the check below stops the test before replace is given an invalid position.
  const std::string mline = "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n";
  ASSERT_NE(offer.find(mline), std::string::npos) << offer;
  offer.replace(offer.find(mline), mline.size(), "m=video 9 UDP/TLS/RTP/SAVPF 97 96\r\na=rtpmap:97 AV1/90000\r\n");
  // Before an offer is set there is no remote description; afterwards the exact text comes back,
  // edit included.
  EXPECT_FALSE(await(connection->getRemoteDescription()).has_value());
  await(connection->setRemoteDescription(SessionDescription{offer, "offer"}));
  EXPECT_EQ(await(connection->getRemoteDescription()), (SessionDescription{offer, "offer"}));
  const SessionDescription answer = await(connection->createAnswer());
  EXPECT_EQ(answer.type, "answer");
  // The line break straight after 96 shows that 97 was dropped, not merely moved behind it. The
  // sender never offered 97 itself, so an answer choosing it could not work.
  EXPECT_NE(answer.sdp.find("m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"), std::string::npos) << answer.sdp;
  EXPECT_NE(answer.sdp.find("VP8/90000"), std::string::npos) << answer.sdp;
  EXPECT_EQ(answer.sdp.find("AV1"), std::string::npos) << answer.sdp;
  // The answer has to repeat the extension, or the sender would not use it for its
  // congestion-control feedback.
  EXPECT_NE(answer.sdp.find("transport-wide-cc-extensions-01"), std::string::npos) << answer.sdp;
  await(connection->setLocalDescription(answer));
  sender.accept(answer.sdp);

  // The same candidate exchange as in negotiate, written out here because this test edits the
  // offer and inspects the answer in between.
  std::size_t forwarded = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& c : sender.takeCandidates()) await(connection->addCandidate(c));
        for (; forwarded < local.size(); ++forwarded) {
          if (local[forwarded].candidate) sender.addCandidate(local[forwarded]);
        }
        // The state and the stream are reported by separate handlers, so the wait covers both.
        return !states.empty() && states.back() == PeerConnectionState::connected && stream != nullptr;
      },
      std::chrono::seconds(30)));
  ASSERT_FALSE(local.empty());
  // Candidates carry the section's mid; the bundled transport belongs to the first section, the
  // video.
  EXPECT_EQ(local.front().sdpMid, "video0");
  // The audio plays on a device when a sound server runs, else nowhere; either way video flows.
  ASSERT_TRUE(waitUntil([&] { return stream->audioTracks().size() == 1; }, std::chrono::seconds(30)));
  const auto audio = stream->audioTracks().front();
  EXPECT_EQ(audio->kind(), "audio");
  EXPECT_TRUE(audio->enabled());
  // The track keeps this flag itself, so the check holds whether or not its sound is being decoded
  // yet.
  audio->setEnabled(false);
  EXPECT_FALSE(audio->enabled());
  for (const auto& device : engine.enumerateDevices()) {
    EXPECT_EQ(device.kind, "audiooutput");
    // An empty id means the default output when selecting, so a listed device must not have one.
    EXPECT_FALSE(device.deviceId.empty());
  }

  // Decoded frames reach the sink installed for the renderer's texture, as BGRA, upright.
  toolkit::QtTextureRegistry registry;
  auto renderer = engine.createVideoRenderer(registry);
  // Comes before setSource, because onFrame passes the texture id on to the tap.
  const std::int64_t textureId = renderer->initialize();
  EXPECT_TRUE(registry.contains(textureId));
  renderer->setSource(stream);
  // Written by the sink while frames are delivered and read by the test, so access goes through
  // the mutex. The rotation starts at -1, so a later 0 must have come from a call.
  struct Seen {
    std::mutex mutex;
    int frames = 0;
    std::int64_t textureId = 0;
    std::int32_t width = 0, height = 0, bytesPerRow = 0, rotation = -1;
    std::array<std::uint8_t, 4> topLeft{};
    const std::uint8_t* at = nullptr;
    std::uint8_t pastFirstRow = 0;  // the byte after the first row's pixels
  } seen;
  // Looked up by name among the process's exported symbols, so this also checks that the function
  // is exported.
  const auto setSink = reinterpret_cast<TavioSetFrameSinkFn>(dlsym(RTLD_DEFAULT, "TavioSetFrameSink"));
  ASSERT_NE(setSink, nullptr);
  setSink(
      textureId,
      [](void* context, int64_t id, const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerRow,
         int32_t rotation) {
        auto* s = static_cast<Seen*>(context);
        std::lock_guard lock(s->mutex);
        ++s->frames;
        s->textureId = id;
        s->width = width;
        s->height = height;
        s->bytesPerRow = bytesPerRow;
        s->rotation = rotation;
        std::copy(pixels, pixels + 4, s->topLeft.begin());
        // Kept only to compare addresses later; the memory behind it is not read after the call.
        s->at = pixels;
        // Only a padded row has such a byte. For 320 pixels it is at index 1280; in a tightly
        // packed frame that index is already the next row's first pixel.
        if (bytesPerRow > width * 4) s->pastFirstRow = pixels[width * 4];
      },
      &seen);
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(seen.mutex);
    return seen.frames >= 5;
  }, std::chrono::seconds(30)));
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.textureId, textureId);
    EXPECT_EQ(seen.width, 320);
    EXPECT_EQ(seen.height, 240);
    EXPECT_GE(seen.bytesPerRow, 320 * 4);
    EXPECT_EQ(seen.rotation, 0);
    // The test source's top-left bar is light grey: B, G and R alike, opaque.
    EXPECT_GT(seen.topLeft[0], 150);
    // VP8 is lossy and the colours are converted, so the channels are compared with a tolerance.
    EXPECT_NEAR(seen.topLeft[0], seen.topLeft[1], 24);
    EXPECT_NEAR(seen.topLeft[1], seen.topLeft[2], 24);
    EXPECT_EQ(seen.topLeft[3], 255);
  }

  // With a target installed, frames are written straight into the memory it lends, at its row
  // length, and handed to the sink there; without it again, into the engine's own.
  struct Lent {
    std::mutex mutex;
    std::vector<std::uint8_t> pixels;
  } lent;
  const auto setTarget = reinterpret_cast<TavioSetFrameTargetFn>(dlsym(RTLD_DEFAULT, "TavioSetFrameTarget"));
  ASSERT_NE(setTarget, nullptr);
  setTarget(
      textureId,
      [](void* context, int64_t, int32_t width, int32_t height, int32_t* bytesPerRow) -> std::uint8_t* {
        auto* l = static_cast<Lent*>(context);
        std::lock_guard lock(l->mutex);
        *bytesPerRow = width * 4 + 64;
        // Rows are 320 * 4 + 64 = 1344 bytes, 322560 for 240 rows. Zeroing them on each call makes
        // a write into the padding visible, and an unchanged size keeps the buffer at the same
        // address between frames.
        l->pixels.assign(static_cast<std::size_t>(*bytesPerRow) * static_cast<std::size_t>(height), 0);
        return l->pixels.data();
      },
      &lent);
  // True when the last frame the sink saw lay in the lent buffer. It takes both locks, so callers
  // must hold neither.
  const auto writtenIntoTarget = [&] {
    std::lock_guard lock(seen.mutex);
    std::lock_guard lentLock(lent.mutex);
    return seen.at == lent.pixels.data();
  };
  ASSERT_TRUE(waitUntil(writtenIntoTarget, std::chrono::seconds(10)));
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.bytesPerRow, 320 * 4 + 64);
    // The first padding byte is still the zero the target put there, so the conversion stopped at
    // the end of the row's pixels.
    EXPECT_EQ(seen.pastFirstRow, 0);
    EXPECT_GT(seen.topLeft[0], 150);
    EXPECT_NEAR(seen.topLeft[0], seen.topLeft[2], 24);
    EXPECT_EQ(seen.topLeft[3], 255);
  }
  setTarget(textureId, nullptr, nullptr);
  // Waits for a frame that was written elsewhere, since the last one recorded may still be from
  // the target.
  ASSERT_TRUE(waitUntil([&] { return !writtenIntoTarget(); }, std::chrono::seconds(10)));
  {
    std::lock_guard lock(seen.mutex);
    // The engine's own buffer is tightly packed again, at 1280 bytes a row.
    EXPECT_EQ(seen.bytesPerRow, 320 * 4);
    EXPECT_GT(seen.topLeft[0], 150);
  }

  // The pull path: the registry asks the renderer, which converts its latest kept frame without
  // involving the sink.
  toolkit::PixelBuffer picture;
  ASSERT_TRUE(registry.copyPixels(textureId, picture));
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.pixels.size(), 320u * 240u * 4u);
  EXPECT_GT(picture.pixels[0], 150);  // the light grey bar, turned into BGRA for the view
  EXPECT_EQ(picture.pixels[3], 255);

  // Once removed, a sink is never called again; a cleared source stops the texture too.
  setSink(textureId, nullptr, nullptr);
  // Read after the removal, so a call that finished earlier is already counted and a later one
  // would raise the number.
  const int framesAtRemoval = [&] {
    std::lock_guard lock(seen.mutex);
    return seen.frames;
  }();
  renderer->setSource(nullptr);
  // At 15 frames a second this spans four or five frames, enough time for a stray call to show.
  testsupport::pump(std::chrono::milliseconds(300));
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.frames, framesAtRemoval);
  }
  renderer->dispose();
  EXPECT_FALSE(registry.contains(textureId));

  // Received video shows up in the statistics under the W3C names the link statistics read.
  nlohmann::json video;
  // Kept outside the polling function so that the checks below can read what the last round found.
  std::string mimeType;
  bool pairSucceeded = false;
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto reports = await(connection->getStats());
        for (const auto& report : reports) {
          if (report.type == "inbound-rtp" && report.values.value("kind", "") == "video") {
            video = report.values;
            // The codec is a report of its own, joined to the video through codecId.
            for (const auto& codec : reports) {
              if (codec.id == video.value("codecId", "")) mimeType = codec.values.value("mimeType", "");
            }
          }
          if (report.type == "candidate-pair") pairSucceeded = report.values.value("state", "") == "succeeded";
        }
        // Reports can exist before any media has arrived, so the wait goes on until bytes are
        // counted. The later checks use that same round's values.
        return video.value("bytesReceived", 0.0) > 0;
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(mimeType, "video/VP8");
  EXPECT_EQ(video.value("frameWidth", 0), 320);
  EXPECT_EQ(video.value("frameHeight", 0), 240);
  EXPECT_GT(video.value("framesPerSecond", 0.0), 0.0);
  EXPECT_TRUE(video.contains("jitter"));
  // Loopback loses nothing; RTP's count may still be off by one while sequence numbers settle.
  ASSERT_TRUE(video.contains("packetsLost"));
  // The count may also be negative, since RTP derives it from expected minus received packets;
  // hence the absolute value.
  EXPECT_LE(std::abs(video["packetsLost"].get<double>()), 1.0);
  EXPECT_TRUE(pairSucceeded);

  await(connection->close());
  // Counted once close has finished. Running the loop afterwards gives anything still queued for
  // it a chance to call the handler, which must not happen.
  const auto statesAtClose = states.size();
  testsupport::pump(std::chrono::milliseconds(200));
  EXPECT_EQ(states.size(), statesAtClose);
}

// An element missing while a connection builds its video branch (on a GStreamer thread) fails
// that connection alone; the next one receives video.
TEST(GstEngineTest, AMissingElementFailsOnlyItsOwnConnection) {
  GstEngine::Options options;
  options.localIpAddresses = {"127.0.0.1"};
  GstEngine engine(options);
  GstRegistry* registry = gst_registry_get();
  // The lookup returns a reference, which keeps the feature alive while it is out of the registry
  // so that it can be put back.
  GstPluginFeature* converter = gst_registry_lookup_feature(registry, "videoconvert");
  ASSERT_NE(converter, nullptr);
  // This affects the whole process, but the sender's pipeline does not name this element, so it
  // still runs.
  gst_registry_remove_feature(registry, converter);
  {
    // The scope ends this sender and its connection before the element returns and the second pair
    // is created.
    Sender sender;
    auto connection = engine.createPeerConnection(RtcConfiguration{});
    std::vector<IceCandidate> local;
    std::vector<PeerConnectionState> states;
    PeerConnection::Handlers handlers;
    handlers.onIceCandidate = [&](const IceCandidate& c) { local.push_back(c); };
    handlers.onConnectionState = [&](PeerConnectionState s) { states.push_back(s); };
    connection->setHandlers(handlers);
    EXPECT_TRUE(negotiate(*connection, sender, local, [&] {
      // Searches the whole list, so a state reported after the failure cannot hide it from this
      // wait.
      return std::find(states.begin(), states.end(), PeerConnectionState::failed) != states.end();
    }));
    // Leaves time for late state changes; the failure must remain the last one reported.
    testsupport::pump(std::chrono::milliseconds(300));
    EXPECT_EQ(states.back(), PeerConnectionState::failed);
    await(connection->close());
  }
  // Put back before the second connection, which needs it for its own video branch.
  gst_registry_add_feature(registry, converter);
  gst_object_unref(converter);

  Sender sender;
  auto connection = engine.createPeerConnection(RtcConfiguration{});
  std::vector<IceCandidate> local;
  PeerConnection::Handlers handlers;
  handlers.onIceCandidate = [&](const IceCandidate& c) { local.push_back(c); };
  connection->setHandlers(handlers);
  // Waits for a decoded frame, not just a connected state, because only that shows that the video
  // branch was built and works.
  EXPECT_TRUE(negotiate(*connection, sender, local, [&] {
    for (const auto& report : await(connection->getStats())) {
      // A report without this figure counts as 0, so polling simply continues until decoding has
      // begun.
      if (report.type == "inbound-rtp" && report.values.value("framesDecoded", 0) > 0) return true;
    }
    return false;
  }));
  await(connection->close());
}
