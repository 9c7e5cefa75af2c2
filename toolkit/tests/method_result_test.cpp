/*
 * Checks MethodResult on its own, with a callback that collects or counts replies in place of a
 * messenger. The callback runs directly inside the answer, so no event loop is needed. Each result
 * lives in an inner scope, so the checks after it also cover what its destructor delivers.
 */
#include "toolkit/method_channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using toolkit::MethodReply;
using toolkit::MethodResult;
using toolkit::Value;

namespace {

// Keeps every delivered reply, so that a second one would show in the size.
struct Collected {
  std::vector<MethodReply> replies;
};

}  // namespace

TEST(MethodResultTest, OnlyTheFirstAnswerCounts) {
  Collected collected;
  {
    MethodResult result([&](MethodReply reply) { collected.replies.push_back(std::move(reply)); });
    result.success(Value(7));
    // This answer, the next one and the destructor's must all be dropped.
    result.error("late", "ignored");
    result.notImplemented();
  }
  ASSERT_EQ(collected.replies.size(), 1u);
  EXPECT_EQ(collected.replies[0].kind, MethodReply::Kind::success);
  EXPECT_EQ(collected.replies[0].result, Value(7));
}

TEST(MethodResultTest, ErrorCarriesCodeMessageAndDetails) {
  Collected collected;
  {
    MethodResult result([&](MethodReply reply) { collected.replies.push_back(std::move(reply)); });
    result.error("record", "path is required", Value(toolkit::Map{{"k", 1}}));
  }
  ASSERT_EQ(collected.replies.size(), 1u);
  const auto& reply = collected.replies[0];
  EXPECT_EQ(reply.kind, MethodReply::Kind::error);
  EXPECT_EQ(reply.error.code, "record");
  EXPECT_EQ(reply.error.message, std::optional<std::string>("path is required"));
  EXPECT_EQ(reply.error.details, Value(toolkit::Map{{"k", 1}}));
}

TEST(MethodResultTest, DroppedWithoutAnswerRepliesNotImplemented) {
  Collected collected;
  { MethodResult result([&](MethodReply reply) { collected.replies.push_back(std::move(reply)); }); }
  ASSERT_EQ(collected.replies.size(), 1u);
  EXPECT_EQ(collected.replies[0].kind, MethodReply::Kind::notImplemented);
}

TEST(MethodResultTest, RacingAnswersFromThreadsDeliverOnce) {
  std::atomic<int> delivered{0};
  for (int round = 0; round < 50; ++round) {
    delivered = 0;
    {
      MethodResult result([&](MethodReply) { ++delivered; });
      std::vector<std::thread> threads;
      // Four threads share one result and any of them may win, so only the number of deliveries is
      // checked.
      for (int t = 0; t < 4; ++t) threads.emplace_back([&result, t] { result.success(Value(t)); });
      // Joined before the scope ends, since the threads use the result by reference.
      for (auto& thread : threads) thread.join();
    }
    ASSERT_EQ(delivered.load(), 1) << "round " << round;
  }
}
