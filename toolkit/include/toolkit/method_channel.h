// toolkit: named method channels between the app and native plug-ins. Plain C++, no Qt.
// A call carries a method name and one argument value; the handler on the other side answers
// exactly once with a result, an error (code, message, details) or "not implemented". A call on a
// channel that has no handler completes with the `noHandler` reply (an absent result). Arguments
// and replies are values: each side gets its own copy, nothing is shared.
#pragma once

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "toolkit/value.h"

namespace toolkit {

struct MethodCall {
  std::string method;
  Value arguments;
};

struct MethodError {
  std::string code;
  std::optional<std::string> message;
  Value details;
};

struct MethodReply {
  enum class Kind { success, error, notImplemented, noHandler };

  Kind kind = Kind::noHandler;
  Value result;       // success only
  MethodError error;  // error only

  static MethodReply success(Value result);
  static MethodReply failure(MethodError error);
  static MethodReply notImplemented();
  static MethodReply noHandler();
};

// Thrown by callers that treat a "not implemented" reply as a failure of their own.
class MethodNotImplemented : public std::runtime_error {
 public:
  explicit MethodNotImplemented(const std::string& method);
};

// The handler's side of one call. Answer once, from any thread; later answers are ignored. A result
// dropped without an answer replies "not implemented", so a caller never waits forever.
class MethodResult {
 public:
  explicit MethodResult(std::function<void(MethodReply)> deliver);
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void success(Value result = {});
  void error(std::string code, std::optional<std::string> message = std::nullopt, Value details = {});
  void notImplemented();

 private:
  void answer(MethodReply reply);

  std::function<void(MethodReply)> deliver_;
  std::atomic<bool> answered_{false};
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
using ReplyHandler = std::function<void(MethodReply reply)>;

// Routes calls to the handler registered under a channel name. Implementations deliver calls
// and replies asynchronously on the main thread (never inside invokeMethod itself).
class Messenger {
 public:
  virtual ~Messenger() = default;
  // An empty handler removes the channel's handler.
  virtual void setMethodCallHandler(const std::string& channel, MethodCallHandler handler) = 0;
  virtual void invokeMethod(const std::string& channel, MethodCall call, ReplyHandler onReply) = 0;
};

// A reply that can be awaited from a coroutine on the main thread. The call is sent when the
// PendingReply is made; destroying a suspended waiter simply drops the reply.
class PendingReply {
 public:
  bool await_ready() const noexcept { return state_->reply.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) { state_->waiter = waiter; }
  MethodReply await_resume() { return std::move(*state_->reply); }

  PendingReply(PendingReply&& other) noexcept = default;
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply();

 private:
  friend class MethodChannel;
  struct State {
    std::optional<MethodReply> reply;
    std::coroutine_handle<> waiter;
  };
  PendingReply() : state_(std::make_shared<State>()) {}

  std::shared_ptr<State> state_;
};

class MethodChannel {
 public:
  MethodChannel(Messenger& messenger, std::string name);

  const std::string& name() const { return name_; }
  void setMethodCallHandler(MethodCallHandler handler);
  void invokeMethod(std::string method, Value arguments, ReplyHandler onReply);
  // co_await channel.call("stats") gives the MethodReply.
  PendingReply call(std::string method, Value arguments = {});

 private:
  Messenger& messenger_;
  std::string name_;
};

}  // namespace toolkit
