/*
 * Checks how ParallelFor cuts a row count into ranges, which threads run them, and how the worker
 * count shapes the cut. Record collects the ranges actually handed out, and ExpectedSplit computes
 * the same list from the rule for comparison. The worker count is shared by the process, so tests
 * that set it take a guard first.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "test_image.h"

namespace tavio {
namespace {

using Range = std::pair<int, int>;

// The callback may run on several threads at once, so the list is locked. Ranges finish in no
// fixed order, hence the sort before they are compared.
std::vector<Range> Record(int n) {
  std::mutex lock;
  std::vector<Range> ranges;
  ParallelFor(n, [&](int begin, int end) {
    std::lock_guard<std::mutex> guard(lock);
    ranges.emplace_back(begin, end);
  });
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

// The split rule: min(2 * workers + 2, n) tasks of ceil(n / tasks) rows, empty ones skipped.
std::vector<Range> ExpectedSplit(int n, int workers) {
  // Needs n of at least 1, or the division below is by zero, and describes only counts of 64 or
  // more, since smaller ones run as a single range. With no workers and 65 rows it gives 2 tasks
  // of 33: 0 to 33 and 33 to 65.
  const int tasks = std::min(2 * workers + 2, n);
  const int chunk = (n + tasks - 1) / tasks;
  std::vector<Range> ranges;
  for (int k = 0; k < tasks; ++k) {
    const int begin = k * chunk;
    const int end = std::min(begin + chunk, n);
    if (begin < end) ranges.emplace_back(begin, end);
  }
  return ranges;
}

// Every test that changes the count restores it, so the default holds whenever this runs.
TEST(ParallelForTest, DefaultWorkerCountFollowsTheCoresTheProcessMayUse) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // One core is left for the caller, with at least 1 worker and at most 8: 1 core gives 1, 4 give
  // 3, 16 give 8.
  EXPECT_EQ(ParallelWorkers(), std::min(std::max(CPU_COUNT(&allowed), 2) - 1, 8));
}

TEST(ParallelForTest, WorkerCountIsCappedAtEight) {
  testing::WorkersGuard guard;
  SetParallelWorkers(20);
  EXPECT_EQ(ParallelWorkers(), 8);
}

TEST(ParallelForTest, NothingBelowOneRow) {
  int calls = 0;
  ParallelFor(0, [&](int, int) { ++calls; });
  ParallelFor(-5, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(ParallelForTest, BelowSixtyFourRowsRunsOnceOnCallingThread) {
  testing::WorkersGuard guard;
  SetParallelWorkers(8);
  // No lock is needed because the single call is expected on this very thread.
  std::vector<std::pair<Range, std::thread::id>> calls;
  ParallelFor(63, [&](int begin, int end) {
    calls.push_back({{begin, end}, std::this_thread::get_id()});
  });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, Range(0, 63));
  EXPECT_EQ(calls[0].second, std::this_thread::get_id());
}

TEST(ParallelForTest, SixtyFourRowsWithEightWorkersMakeSixteenRangesOfFour) {
  testing::WorkersGuard guard;
  SetParallelWorkers(8);
  const std::vector<Range> ranges = Record(64);
  // 18 tasks of 4 rows: the first 16 cover all rows, the last two are empty and skipped.
  ASSERT_EQ(ranges.size(), 16u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ranges[k], Range(4 * k, 4 * k + 4));
}

TEST(ParallelForTest, SplitsFollowTheRuleForEveryWorkerCount) {
  testing::WorkersGuard guard;
  for (int workers : {0, 1, 2, 3, 8}) {
    SetParallelWorkers(workers);
    // 64 is the smallest count that is split; the uneven ones leave a shorter last range.
    for (int n : {64, 65, 100, 719, 720, 1081}) {
      SCOPED_TRACE(::testing::Message() << "workers " << workers << " rows " << n);
      const std::vector<Range> ranges = Record(n);
      EXPECT_EQ(ranges, ExpectedSplit(n, workers));
      ASSERT_FALSE(ranges.empty());
      EXPECT_EQ(ranges.front().first, 0);
      EXPECT_EQ(ranges.back().second, n);
      // Touching neighbours, with the ends checked above, mean no row is missed or repeated.
      for (size_t k = 1; k < ranges.size(); ++k) EXPECT_EQ(ranges[k].first, ranges[k - 1].second);
    }
  }
}

TEST(ParallelForTest, ConcurrentCallersEachCoverTheirRowsExactlyOnce) {
  testing::WorkersGuard guard;
  SetParallelWorkers(3);
  constexpr int kRows = 500;
  constexpr int kRounds = 200;
  std::vector<std::atomic<int>> a(kRows), b(kRows);
  auto caller = [kRows](std::vector<std::atomic<int>>& hits) {
    for (int round = 0; round < kRounds; ++round) {
      ParallelFor(kRows, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) hits[i].fetch_add(1);
      });
    }
  };
  // std::thread copies its arguments and a vector of atomics cannot be copied, so it is passed by
  // reference.
  std::thread first(caller, std::ref(a));
  std::thread second(caller, std::ref(b));
  first.join();
  second.join();
  for (int i = 0; i < kRows; ++i) {
    // A skipped row would count below 200, a repeated one above.
    EXPECT_EQ(a[i].load(), kRounds);
    EXPECT_EQ(b[i].load(), kRounds);
  }
}

TEST(ParallelForTest, ReplacingThePoolKeepsItWorking) {
  testing::WorkersGuard guard;
  // The pool shrinks to nothing, then grows again.
  for (int workers : {8, 0, 2, 8}) {
    SetParallelWorkers(workers);
    std::atomic<long> sum{0};
    ParallelFor(1000, [&](int begin, int end) {
      long local = 0;
      for (int i = begin; i < end; ++i) local += i;
      sum += local;
    });
    // The rows 0 to 999 add up to 499500, and reading the sum here relies on ParallelFor returning
    // only after its ranges are done.
    EXPECT_EQ(sum.load(), 999L * 1000 / 2);
  }
}

}  // namespace
}  // namespace tavio
