/*
 * Turns named calls into messages on a Messenger and carries each answer back as a MethodReply. A
 * MethodChannel adds its name to handlers and calls and leaves delivery to the messenger. A
 * handler answers through a MethodResult, and the reply reaches either a callback or a
 * PendingReply that a coroutine can await.
 */
#include "toolkit/method_channel.h"

#include <utility>

namespace toolkit {

MethodReply MethodReply::success(Value result) {
  MethodReply reply;
  reply.kind = Kind::success;
  reply.result = std::move(result);
  return reply;
}

MethodReply MethodReply::failure(MethodError error) {
  MethodReply reply;
  reply.kind = Kind::error;
  reply.error = std::move(error);
  return reply;
}

MethodReply MethodReply::notImplemented() {
  MethodReply reply;
  reply.kind = Kind::notImplemented;
  return reply;
}

// A default-constructed reply already means that no handler exists.
MethodReply MethodReply::noHandler() { return MethodReply{}; }

MethodNotImplemented::MethodNotImplemented(const std::string& method)
    : std::runtime_error("method not implemented: " + method) {}

MethodResult::MethodResult(std::function<void(MethodReply)> deliver) : deliver_(std::move(deliver)) {}

// A result dropped unanswered still replies, so its caller is not left waiting; after an answer
// this does nothing.
MethodResult::~MethodResult() { answer(MethodReply::notImplemented()); }

void MethodResult::success(Value result) { answer(MethodReply::success(std::move(result))); }

void MethodResult::error(std::string code, std::optional<std::string> message, Value details) {
  answer(MethodReply::failure(MethodError{std::move(code), std::move(message), std::move(details)}));
}

void MethodResult::notImplemented() { answer(MethodReply::notImplemented()); }

void MethodResult::answer(MethodReply reply) {
  // The atomic exchange lets one of several racing answers through: the first reads false, later
  // ones read true and return.
  if (answered_.exchange(true)) return;
  if (deliver_) deliver_(std::move(reply));
}

PendingReply::~PendingReply() {
  // A waiter that goes away before the reply must not be resumed by it.
  if (state_) state_->waiter = {};
}

MethodChannel::MethodChannel(Messenger& messenger, std::string name) : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  messenger_.setMethodCallHandler(name_, std::move(handler));
}

void MethodChannel::invokeMethod(std::string method, Value arguments, ReplyHandler onReply) {
  messenger_.invokeMethod(name_, MethodCall{std::move(method), std::move(arguments)}, std::move(onReply));
}

PendingReply MethodChannel::call(std::string method, Value arguments) {
  PendingReply pending;
  // Weak, so that a call under way does not keep the state of a dropped PendingReply alive.
  std::weak_ptr<PendingReply::State> weak = pending.state_;
  invokeMethod(std::move(method), std::move(arguments), [weak](MethodReply reply) {
    auto state = weak.lock();
    if (!state) return;
    state->reply = std::move(reply);
    // The reply is stored before this because the resumed coroutine may read it at once. Clearing
    // the handle first keeps it from being resumed twice.
    if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
  });
  return pending;
}

}  // namespace toolkit
