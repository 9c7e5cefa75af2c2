#include "receiver_controller.h"

#include <QPointer>

#include <algorithm>

#include "log.h"
#include "toolkit/detached.h"

namespace tavio::app {

namespace {

// Stand-ins when no media is given: offers fail to be answered and no frames are shown.
class NoEngine : public lumacast::WebRtcEngine {
 public:
  std::shared_ptr<lumacast::PeerConnection> createPeerConnection(const lumacast::RtcConfiguration&) override {
    throw lumacast::EngineError("no WebRTC engine");
  }
};

class NoRenderer : public lumacast::VideoRenderer {
 public:
  std::int64_t initialize() override { return -1; }
  void setSource(std::shared_ptr<lumacast::MediaStream>) override {}
  void dispose() override {}
};

}  // namespace

ReceiverController::ReceiverController(Store& store, lumacast::SignalingOptions server, AdbBridge::Options adb,
                                       ReceiverMedia media)
    : store_(store), media_(std::move(media)) {
  if (!media_.engine) {
    ownEngine_ = std::make_unique<NoEngine>();
    media_.engine = ownEngine_.get();
  }
  if (!media_.native) {
    ownMessenger_ = std::make_unique<toolkit::QtMessenger>();
    ownNative_ = std::make_unique<TavioNative>(*ownMessenger_);
    media_.native = ownNative_.get();
  }
  if (!media_.renderer) media_.renderer = [] { return std::make_unique<NoRenderer>(); };
  audio_ = std::make_unique<ReceiverAudio>(store_, *media_.engine);
  output_ = std::make_unique<ReceiverOutput>(store_, *media_.native, *audio_);
  camera_ = std::make_unique<ReceiverCamera>(store_, *media_.native);
  phones_ = std::make_unique<ReceiverPhones>(store_, media_, server, std::move(adb));
  poll_ = std::make_unique<ReceiverPoll>(*media_.native, *output_, *camera_, *phones_);
  connect(audio_.get(), &ReceiverAudio::notices, this, &ReceiverController::notices);
  connect(output_.get(), &ReceiverOutput::notices, this, &ReceiverController::notices);
  connect(camera_.get(), &ReceiverCamera::notices, this, &ReceiverController::notices);
  connect(phones_.get(), &ReceiverPhones::notices, this, &ReceiverController::notices);
  connect(phones_.get(), &ReceiverPhones::phoneLeft, this, &ReceiverController::onPhoneLeft);
}

ReceiverController::~ReceiverController() = default;

QCoro::Task<> ReceiverController::start() {
  QPointer<ReceiverController> self(this);
  // The controller may be gone after each wait, hence the check before the next part is touched.
  // The poll starts last because it works on output, camera and phones; when a part throws, it is
  // not started.
  co_await phones_->start();
  if (!self) co_return;
  co_await output_->start();
  if (!self) co_return;
  co_await camera_->start();
  if (!self) co_return;
  co_await audio_->start();
  if (!self) co_return;
  poll_->start();
}

QCoro::Task<> ReceiverController::shutdown() {
  poll_->stop();
  co_await output_->shutdown();
  // A failure here is logged instead of passed on, so that the phones are still closed and the
  // server stopped.
  try {
    co_await media_.native->stopVirtualCamera();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("stopping the output failed: ") + QString::fromUtf8(e.what()));
  }
  co_await phones_->shutdown();
}

void ReceiverController::onPhoneLeft() {
  const std::int64_t pip = output_->requested().pipSource;
  const auto& slots = phones_->slots();
  // The slot that left is already out of the list when phoneLeft arrives. With inset source 7 and
  // remaining textures 3 and 5 nothing matches, so the inset is cleared; a negative source means
  // there is nothing to clear.
  const bool pipStays = std::any_of(slots.begin(), slots.end(),
                                    [pip](const auto& s) { return s->rendererReady() && s->textureId() == pip; });
  if (pip < 0 || pipStays) return;
  OutputSettings::Changes changes;
  changes.pipSource = -1;
  // Built on requested(), not effective(), so that a size above 2160 lines is not stored scaled
  // down.
  toolkit::detached(output_.get(), &ReceiverOutput::update, output_->requested().copyWith(changes));
}

}  // namespace tavio::app
