// The serial work queue: order, delays, and timers that start at once, repeat and stop.
#include "work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tavio::camera {
namespace {

using namespace std::chrono_literals;

// Waits for a marker task. As the queue is serial, tasks queued earlier have finished by then, and
// their results can be read without a lock. Calling it from a task on the same queue would block
// for good.
void drain(WorkQueue& q) {
  std::promise<void> done;
  q.async([&] { done.set_value(); });
  done.get_future().wait();
}

TEST(WorkQueue, RunsTasksOneAtATimeInOrderOnItsOwnThread) {
  WorkQueue q("app.tavio.camera.frames");
  std::vector<int> order;
  std::atomic<bool> elsewhere{true};
  for (int i = 0; i < 100; ++i)
    q.async([&, i] {
      order.push_back(i);
      // Stays true only if every task found itself on the queue's thread; one miss makes it false
      // for good.
      elsewhere = elsewhere && q.onQueue();
    });
  drain(q);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[size_t(i)], i);
  EXPECT_TRUE(elsewhere);
  EXPECT_FALSE(q.onQueue());
}

TEST(WorkQueue, RunsADelayedTaskAfterLaterImmediateOnes) {
  WorkQueue q("test");
  std::vector<std::string> order;
  std::promise<void> done;
  q.asyncAfter(40ms, [&] {
    order.push_back("late");
    // Set by the task expected last, so both entries are in before the comparison.
    done.set_value();
  });
  q.async([&] { order.push_back("now"); });
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<std::string>{"now", "late"}));
}

TEST(WorkQueue, ATimerFiresAtOnceThenRepeatsUntilCancelled) {
  WorkQueue q("test");
  std::atomic<int> ticks{0};
  std::promise<void> first;
  std::atomic<bool> firstSet{false};
  auto timer = q.makeTimer(50ms, [&] {
    // A promise can be set only once and the timer repeats, so later ticks must skip it.
    if (!firstSet.exchange(true)) first.set_value();
    ++ticks;
  });
  // The first deadline is now: it comes before a task due in 30 ms.
  std::atomic<int> ticksAt30{-1};
  q.asyncAfter(30ms, [&] { ticksAt30 = ticks.load(); });
  first.get_future().wait();
  std::this_thread::sleep_for(400ms);
  // Ticks fall due at 0 and 50 ms, so exactly one precedes the 30 ms task.
  EXPECT_EQ(ticksAt30, 1);
  EXPECT_GE(ticks, 3);  // about 8 are due; only a lower bound is certain
  timer->cancel();
  // Lets a tick already under way finish before the count is taken.
  drain(q);
  int stopped = ticks;
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(ticks, stopped);
}

TEST(WorkQueue, ATimerNobodyKeepsStops) {
  WorkQueue q("test");
  std::atomic<int> ticks{0};
  {
    auto timer = q.makeTimer(20ms, [&] { ++ticks; });
    drain(q);
  }
  drain(q);
  int after = ticks;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ticks, after);
}

}  // namespace
}  // namespace tavio::camera
