#include "receiver_poll.h"

#include <QPointer>

#include "log.h"
#include "toolkit/detached.h"

namespace tavio::app {

ReceiverPoll::ReceiverPoll(TavioNative& native, ReceiverOutput& output, ReceiverCamera& camera, ReceiverPhones& phones)
    : native_(native), output_(output), camera_(camera), phones_(phones) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { toolkit::detached(this, &ReceiverPoll::poll); });
}

QCoro::Task<> ReceiverPoll::poll() {
  // A slow native side must not pile up polls.
  if (polling_) co_return;
  polling_ = true;
  QPointer<ReceiverPoll> self(this);
  try {
    // Statistics asked for before a recording started or stopped do not know of it yet.
    const int toggles = output_.recordingToggles();
    PipelineStats stats = co_await native_.stats();
    if (!self) co_return;
    const bool differs = stats.map() != stats_.map();
    stats_ = std::move(stats);
    if (differs) Q_EMIT changed();
    output_.followRecorder(stats_.recording(), toggles);
    co_await camera_.follow(stats_);
    if (!self) co_return;
    const auto rate = stats_.map().find("inFps");
    if (rate != nullptr && rate->isNumber() && stats_.inFps() <= 0) co_await phones_.restoreFrameTaps();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("poll failed: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  polling_ = false;
}

}  // namespace tavio::app
