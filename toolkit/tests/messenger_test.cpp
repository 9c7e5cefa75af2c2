/*
 * Checks QtMessenger through MethodChannel: which kind of reply a call gets, that calls and
 * replies go through the event loop, and that late, reordered or cross-thread answers still
 * arrive. Each test makes its own messenger, so no handler carries over to the next. Replies come
 * only while the loop runs, so a test first sends its call and then runs the loop through the
 * testsupport helpers.
 */
#include "toolkit/qt_messenger.h"

#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include <qcoro/qcorotask.h>

#include "event_loop.h"

using toolkit::List;
using toolkit::Map;
using toolkit::MethodCall;
using toolkit::MethodChannel;
using toolkit::MethodReply;
using toolkit::MethodResult;
using toolkit::QtMessenger;
using toolkit::Value;
using Kind = MethodReply::Kind;

namespace {

// Sends one call and runs the loop until its reply arrives.
MethodReply roundTrip(MethodChannel& channel, const std::string& method, Value arguments = {}) {
  // Stays empty if the wait fails; the noHandler reply returned then avoids reading an empty
  // optional.
  std::optional<MethodReply> got;
  channel.invokeMethod(method, std::move(arguments), [&](MethodReply reply) { got = std::move(reply); });
  EXPECT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }));
  return got.value_or(MethodReply::noHandler());
}

// Wraps the PendingReply in a QCoro task for testsupport::await. The method and arguments are
// taken by value, so they live in the coroutine frame across the suspension.
QCoro::Task<MethodReply> awaitCall(MethodChannel& channel, std::string method, Value arguments) {
  co_return co_await channel.call(std::move(method), std::move(arguments));
}

}  // namespace

TEST(MessengerTest, RepliesOfEveryKind) {
  QtMessenger messenger;
  // Server and client are separate channels that meet only through the shared name on one
  // messenger.
  MethodChannel server(messenger, "svc");
  MethodChannel client(messenger, "svc");
  server.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "echo") {
      result->success(call.arguments);
    } else if (call.method == "fail") {
      result->error("boom", "it failed", Value(List{1, 2}));
    } else if (call.method == "bare") {
      result->error("bare");
    } else if (call.method == "void") {
      // Without a value the reply is still a success, and its result is null.
      result->success();
    } else {
      result->notImplemented();
    }
  });

  struct Case {
    std::string method;
    Kind kind;
  };
  for (const Case& c : std::vector<Case>{
           {"echo", Kind::success}, {"fail", Kind::error}, {"bare", Kind::error}, {"void", Kind::success},
           {"nope", Kind::notImplemented}}) {
    MethodReply reply = roundTrip(client, c.method, Value(Map{{"x", 1.5}}));
    EXPECT_EQ(reply.kind, c.kind) << c.method;
  }
  EXPECT_EQ(roundTrip(client, "echo", Value(Map{{"x", 1.5}})).result, Value(Map{{"x", 1.5}}));
  EXPECT_TRUE(roundTrip(client, "void").result.isNull());
  MethodReply failed = roundTrip(client, "fail");
  EXPECT_EQ(failed.error.code, "boom");
  EXPECT_EQ(failed.error.message, std::optional<std::string>("it failed"));
  EXPECT_EQ(failed.error.details, Value(List{1, 2}));
  // An error given only a code leaves the message absent, not empty, and the details null.
  MethodReply bare = roundTrip(client, "bare");
  EXPECT_EQ(bare.error.message, std::nullopt);
  EXPECT_TRUE(bare.error.details.isNull());
}

TEST(MessengerTest, NoHandlerGivesAnAbsentResult) {
  QtMessenger messenger;
  MethodChannel client(messenger, "nobody");
  EXPECT_EQ(roundTrip(client, "anything").kind, Kind::noHandler);

  // The client stays the same throughout: the handler is looked up at each delivery, so adding or
  // removing one shows in the next call.
  MethodChannel server(messenger, "nobody");
  server.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(1); });
  EXPECT_EQ(roundTrip(client, "anything").kind, Kind::success);
  server.setMethodCallHandler(nullptr);
  EXPECT_EQ(roundTrip(client, "anything").kind, Kind::noHandler);
}

TEST(MessengerTest, CallsAndRepliesAreAsynchronous) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  bool handled = false;
  channel.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    handled = true;
    result->success(true);
  });
  bool replied = false;
  channel.invokeMethod("m", {}, [&](MethodReply) { replied = true; });
  EXPECT_FALSE(handled);  // not run inside invokeMethod
  // Two turns through the queue are needed: the first runs the handler, the second the reply
  // callback.
  ASSERT_TRUE(testsupport::waitUntil([&] { return handled; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return replied; }));

  // The no-handler reply is not given inside the call either.
  MethodChannel none(messenger, "none");
  bool absent = false;
  none.invokeMethod("m", {}, [&](MethodReply) { absent = true; });
  EXPECT_FALSE(absent);
  EXPECT_TRUE(testsupport::waitUntil([&] { return absent; }));
}

// Each side changes its own map after handing it over, and neither change may show in what the
// other received.
TEST(MessengerTest, ArgumentsAndRepliesAreCopies) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  Value kept;
  Map served{{"n", 1}};
  channel.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    kept = call.arguments;
    result->success(Value(served));
  });
  Map sent{{"k", List{1, 2}}};
  std::optional<MethodReply> got;
  channel.invokeMethod("m", Value(sent), [&](MethodReply reply) { got = std::move(reply); });
  // The call is still queued here, so the handler would see this text if the arguments were
  // shared.
  sent.set("k", "changed after sending");
  ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }));
  served.set("n", 2);
  EXPECT_EQ(kept, Value(Map{{"k", List{1, 2}}}));
  EXPECT_EQ(got->result, Value(Map{{"n", 1}}));
}

TEST(MessengerTest, LaterAndOtherThreadRepliesArriveOnTheMainThread) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  std::vector<std::thread> workers;
  channel.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    // The result outlives the handler: the worker's copy keeps it alive until the answer, while
    // dropping it here would reply notImplemented.
    std::shared_ptr<MethodResult> held = std::move(result);
    workers.emplace_back([held, n = call.arguments.asInt()] { held->success(Value(n * 10)); });
  });
  std::vector<std::int64_t> results;
  bool allOnMain = true;
  for (int n = 1; n <= 3; ++n) {
    channel.invokeMethod("m", Value(n), [&](MethodReply reply) {
      allOnMain = allOnMain && QThread::currentThread() == messenger.thread();
      results.push_back(reply.result.asInt());
    });
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return results.size() == 3; }));
  for (auto& worker : workers) worker.join();
  EXPECT_TRUE(allOnMain);
  // The workers may finish in any order, so the results are sorted before comparing with 1 * 10, 2
  // * 10 and 3 * 10.
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<std::int64_t>{10, 20, 30}));
}

TEST(MessengerTest, UnansweredCallRepliesNotImplemented) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  // The result ends with the handler's parameter, and its destructor gives the reply.
  channel.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
  EXPECT_EQ(roundTrip(channel, "m").kind, Kind::notImplemented);
}

TEST(MessengerTest, RepliesKeepTheOrderTheyWereGiven) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  std::vector<std::unique_ptr<MethodResult>> pending;
  channel.setMethodCallHandler(
      [&](const MethodCall&, std::unique_ptr<MethodResult> result) { pending.push_back(std::move(result)); });
  std::vector<int> order;
  for (int n = 0; n < 3; ++n) channel.invokeMethod("m", Value(n), [&, n](MethodReply) { order.push_back(n); });
  ASSERT_TRUE(testsupport::waitUntil([&] { return pending.size() == 3; }));
  // Answered as 2, 0, 1 and not in call order. Each reply is queued when it is given, so the
  // callbacks must run in that same order.
  pending[2]->success();
  pending[0]->success();
  pending[1]->success();
  ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
}

TEST(MessengerTest, AwaitableCall) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  channel.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    result->success(Value(call.method + "!"));
  });
  MethodReply reply = testsupport::await(awaitCall(channel, "hi", {}));
  EXPECT_EQ(reply.kind, Kind::success);
  EXPECT_EQ(reply.result, Value("hi!"));

  // With no handler the awaiting coroutine is still resumed, with a noHandler reply.
  MethodChannel none(messenger, "none");
  EXPECT_EQ(testsupport::await(awaitCall(none, "hi", {})).kind, Kind::noHandler);
}

TEST(MessengerTest, ADroppedPendingReplyIgnoresTheLateReply) {
  QtMessenger messenger;
  MethodChannel channel(messenger, "svc");
  std::unique_ptr<MethodResult> held;
  int calls = 0;
  channel.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
    ++calls;
    held = std::move(r);
  });
  { auto pending = channel.call("m"); }  // nobody waits for this reply any more
  ASSERT_TRUE(testsupport::waitUntil([&] { return held != nullptr; }));
  held->success(Value(1));
  // Gives the late reply time to arrive; its callback finds the weak state expired and returns
  // without resuming anything.
  testsupport::pump(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 1);  // the call itself was still made
}
