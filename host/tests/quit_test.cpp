// Quitting: one orderly shutdown however often it is asked for; a terminal's signals ask for it,
// and its third one ends the process at once.
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

#include "event_loop.h"
#include "orderly_quit.h"
#include "signal_watcher.h"

using namespace std::chrono_literals;
using testsupport::pump;
using testsupport::waitUntil;

namespace {

TEST(OrderlyQuitTest, LaterRequestsLeaveTheOneShutdownToRun) {
  int runs = 0;
  bool held = true;
  tavio::host::OrderlyQuit quit([&]() -> QCoro::Task<> {
    ++runs;
    while (held) co_await QCoro::sleepFor(5ms);
  });
  int finished = 0;
  QObject::connect(&quit, &tavio::host::OrderlyQuit::finished, [&] { ++finished; });

  // The close button, its second click and a Ctrl-C, while the shutdown waits for the recording.
  quit.request();
  pump(50ms);
  quit.request();
  quit.request();
  pump(50ms);
  EXPECT_TRUE(quit.underWay());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(finished, 0) << "the event loop must not end before the shutdown has";

  held = false;
  ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
  quit.request();
  pump(50ms);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(finished, 1);
}

TEST(OrderlyQuitTest, AFailedShutdownStillEndsTheLoop) {
  tavio::host::OrderlyQuit quit([]() -> QCoro::Task<> {
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("the camera did not answer");
  });
  bool finished = false;
  QObject::connect(&quit, &tavio::host::OrderlyQuit::finished, [&] { finished = true; });
  quit.request();
  EXPECT_TRUE(waitUntil([&] { return finished; }));
}

TEST(SignalWatcherTest, EachOfTwoSignalsAsksToQuitAndTheProcessLives) {
  SignalWatcher watcher;
  int requests = 0;
  QObject::connect(&watcher, &SignalWatcher::terminationRequested, [&] { ++requests; });
  // Both land before the loop reads either.
  std::raise(SIGINT);
  std::raise(SIGTERM);
  ASSERT_TRUE(waitUntil([&] { return requests == 2; }));
  pump(100ms);
  EXPECT_EQ(requests, 2);
}

TEST(SignalWatcherDeathTest, TheThirdSignalEndsTheProcessAtOnceAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No event loop runs in between: the third signal must not need one (a stuck shutdown).
  EXPECT_EXIT(
      {
        SignalWatcher watcher;
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::raise(SIGTERM);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "tavio\\.host: interrupted a third time: ending at once");
}

}  // namespace
