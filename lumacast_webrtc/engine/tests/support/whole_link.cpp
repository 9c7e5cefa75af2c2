/*
 * Turns each session the server admits into a receiver peer, whose signals append to logs that
 * callers poll. Both logs carry on across sessions. Separately, a frame sink registered for the
 * renderer's texture updates counters under a mutex, which the polling getters also take.
 */
#include "whole_link.h"

#include "toolkit/frame_tap.h"

namespace testsupport {

using namespace lumacast;

namespace {

GstEngine::Options loopbackOnly() {
  GstEngine::Options options;
  options.localIpAddresses = {"127.0.0.1"};
  return options;
}

}  // namespace

WholeLink::WholeLink(std::string receiverId, std::string receiverName, ReceiverPeer::Options peerOptions)
    : engine(loopbackOnly()),
      server([](const HelloMessage&) { return SignalingServer::Admission::trusted; },
             [](const HelloMessage&) { return nlohmann::json::object(); }, std::move(receiverId),
             std::move(receiverName)) {
  QObject::connect(&server, &SignalingServer::onSession, &server, [this, peerOptions](auto session) {
    // The new peer is built before the assignment destroys the previous one, whose signal
    // connections end with it.
    peer = std::make_unique<ReceiverPeer>(std::move(session), engine, peerOptions);
    QObject::connect(peer.get(), &ReceiverPeer::messages, peer.get(), [this](const TavioMessage& message) {
      if (const auto* unknown = std::get_if<UnknownMessage>(&message)) reports.push_back(unknown->object);
    });
    QObject::connect(peer.get(), &ReceiverPeer::changed, peer.get(), [this] {
      // Other changes also raise this signal, so only a stream differing from the last entry is
      // added; the first entry may be null.
      if (streams.empty() || streams.back() != peer->remoteStream()) streams.push_back(peer->remoteStream());
    });
  });
}

std::vector<nlohmann::json> WholeLink::reported(const std::string& what) const {
  std::vector<nlohmann::json> found;
  for (const auto& report : reports) {
    if (report.value("what", "") == what) found.push_back(report["data"]);
  }
  return found;
}

ShownFrames::ShownFrames(GstEngine& engine, std::shared_ptr<MediaStream> stream)
    : renderer_(engine.createVideoRenderer(registry_)) {
  textureId_ = renderer_->initialize();
  TavioSetFrameSink(textureId_, &ShownFrames::sink, this);
  show(std::move(stream));
}

ShownFrames::~ShownFrames() {
  // The sink holds a raw pointer to this object, so it is detached before the renderer and
  // counters go.
  TavioSetFrameSink(textureId_, nullptr, nullptr);
  renderer_->dispose();
}

void ShownFrames::show(std::shared_ptr<MediaStream> stream) { renderer_->setSource(std::move(stream)); }

int ShownFrames::seen() {
  std::lock_guard lock(mutex_);
  return count_;
}

bool ShownFrames::reached(int width, int height) {
  std::lock_guard lock(mutex_);
  return largestWidth_ == width && largestHeight_ == height;
}

void ShownFrames::sink(void* context, int64_t, const uint8_t*, int32_t width, int32_t height, int32_t, int32_t) {
  auto* frames = static_cast<ShownFrames*>(context);
  std::lock_guard lock(frames->mutex_);
  ++frames->count_;
  // Compares areas, strictly: after 1280x720 (921600 pixels), a 720x1280 frame ties and leaves the
  // recorded size alone.
  if (width * height > frames->largestWidth_ * frames->largestHeight_) {
    frames->largestWidth_ = width;
    frames->largestHeight_ = height;
  }
}

}  // namespace testsupport
