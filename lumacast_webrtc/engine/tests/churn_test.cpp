// Phones joining and leaving over and over: once they have gone, the receiver holds no more
// descriptors or threads than after the first one left.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "chromium_phone.h"
#include "event_loop.h"
#include "lumacast_engine/gst_engine.h"
#include "lumacast_webrtc/receiver_peer.h"
#include "lumacast_webrtc/signaling_server.h"
#include "toolkit/frame_tap.h"
#include "toolkit/qt_texture_registry.h"

using namespace std::chrono_literals;
using namespace lumacast;
using nlohmann::json;
using testsupport::await;
using testsupport::waitUntil;

namespace {

// This process's open descriptors by kind, and its threads.
struct Holdings {
  std::map<std::string, int> descriptors;
  int threads = 0;

  // The listing itself holds a descriptor open while it runs. Every snapshot counts it, so
  // comparisons are unaffected.
  static Holdings now() {
    Holdings h;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
      // A descriptor that closes before its link is read gives an empty target, which counts as
      // "file" instead of throwing.
      h.descriptors[kindOf(std::filesystem::read_symlink(entry.path(), error).string())]++;
    }
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) ++h.threads;
    return h;
  }

  // Drops the part that differs between descriptors: "socket:[4021]" becomes "socket" and
  // "anon_inode:[eventfd]" becomes "eventfd". Without this, snapshots could not be compared by
  // count.
  static std::string kindOf(const std::string& target) {
    for (const char* kind : {"pipe", "socket", "memfd", "eventfd", "eventpoll", "timerfd", "signalfd", "pidfd"}) {
      if (target.find(kind) != std::string::npos) return kind;
    }
    return "file";
  }

  // Compares kind by kind, so fewer pipes cannot hide an extra socket. A kind missing from the
  // limit counts as 0 there: against a limit of 4 pipes, 4 pipes pass, but 4 pipes and 1 eventfd
  // do not.
  bool within(const Holdings& limit) const {
    if (threads > limit.threads) return false;
    for (const auto& [kind, count] : descriptors) {
      const auto found = limit.descriptors.find(kind);
      if (count > (found == limit.descriptors.end() ? 0 : found->second)) return false;
    }
    return true;
  }

  std::string text() const {
    std::ostringstream out;
    for (const auto& [kind, count] : descriptors) out << kind << " " << count << ", ";
    out << "threads " << threads;
    return out.str();
  }
};

struct Frames {
  std::mutex mutex;
  int count = 0;

  // Runs on the thread that delivers the frame while the test polls seen(), hence the mutex.
  static void sink(void* context, int64_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t) {
    auto* frames = static_cast<Frames*>(context);
    std::lock_guard lock(frames->mutex);
    ++frames->count;
  }
  int seen() {
    std::lock_guard lock(mutex);
    return count;
  }
};

TEST(PhoneChurnTest, PhonesComingAndGoingLeaveNothingBehind) {
  GstEngine::Options engineOptions;
  engineOptions.localIpAddresses = {"127.0.0.1"};
  GstEngine engine(engineOptions);
  SignalingServer server([](const HelloMessage&) { return SignalingServer::Admission::trusted; },
                         [](const HelloMessage&) { return json::object(); }, "r-churn", "Desk");
  std::unique_ptr<ReceiverPeer> peer;
  QObject::connect(&server, &SignalingServer::onSession, &server, [&](std::shared_ptr<SenderSession> session) {
    peer = std::make_unique<ReceiverPeer>(session, engine);
  });
  const int port = await(server.start());
  toolkit::QtTextureRegistry registry;

  // One phone: its video must really arrive on a renderer before it goes away again.
  auto visit = [&](int round) {
    SCOPED_TRACE("phone " + std::to_string(round));
    auto phone = std::make_unique<ChromiumPhone>(port, "VP8");
    ASSERT_TRUE(waitUntil([&] { return peer && peer->remoteStream(); }, 60s));
    auto renderer = engine.createVideoRenderer(registry);
    const std::int64_t textureId = renderer->initialize();
    Frames frames;
    TavioSetFrameSink(textureId, &Frames::sink, &frames);
    renderer->setSource(peer->remoteStream());
    // An expectation rather than an assertion, so the clean-up below still runs when no video
    // arrives.
    EXPECT_TRUE(waitUntil([&] { return frames.seen() >= 10; }, 60s));
    // The sink's context is the local frames object, so it is removed before that goes out of
    // scope.
    TavioSetFrameSink(textureId, nullptr, nullptr);
    renderer->dispose();
    renderer.reset();
    phone.reset();
    await(peer->close());
    peer.reset();
  };

  // The first visit also pays for what is set up once per process, such as loaded plugins, so the
  // baseline is taken after it and not before.
  visit(0);
  testsupport::pump(3s);
  const Holdings afterFirst = Holdings::now();
  for (int round = 1; round <= 10; ++round) {
    visit(round);
    // A failed assertion inside visit leaves just the lambda; this check ends the test as well.
    if (HasFatalFailure()) return;
  }
  // GStreamer's pooled threads end a while after their last task.
  Holdings afterAll;
  // Each poll overwrites afterAll, so the message below shows the last snapshot compared, whether
  // or not it settled.
  const bool settled = waitUntil([&] {
    afterAll = Holdings::now();
    return afterAll.within(afterFirst);
  }, 60s);
  EXPECT_TRUE(settled) << "after the first phone: " << afterFirst.text() << "\nafter ten more: " << afterAll.text();
  std::cout << "after the first phone: " << afterFirst.text() << "\nafter ten more: " << afterAll.text() << std::endl;
  await(server.stop());
}

}  // namespace
