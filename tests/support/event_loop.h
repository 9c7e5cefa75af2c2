// Helpers for tests that run on the Qt event loop.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace testsupport {

// Runs the event loop until the predicate holds or the (generous) limit passes.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// Runs the event loop for a while (used to show that something does NOT happen).
inline void pump(std::chrono::milliseconds span) {
  QDeadlineTimer deadline(span);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Delivers what is already queued, and what that delivery queues in turn, a few rounds deep
// without waiting: replies posted to a messenger that is about to go would otherwise leave the
// coroutines awaiting them suspended for good.
inline void settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Drives a task to completion on the event loop and returns its result or rethrows its error.
// (QCoro::waitFor never returns when the task fails before its first suspension.)
template <typename T>
T await(QCoro::Task<T>&& task) {
  std::optional<T> result;
  std::exception_ptr error;
  bool finished = false;
  auto runner = [](QCoro::Task<T> t, std::optional<T>& out, std::exception_ptr& err, bool& fin) -> QCoro::Task<> {
    try {
      out.emplace(co_await std::move(t));
    } catch (...) {
      err = std::current_exception();
    }
    fin = true;
  }(std::move(task), result, error, finished);
  while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void await(QCoro::Task<>&& task) {
  std::exception_ptr error;
  bool finished = false;
  auto runner = [](QCoro::Task<> t, std::exception_ptr& err, bool& fin) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
      err = std::current_exception();
    }
    fin = true;
  }(std::move(task), error, finished);
  while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  if (error) std::rethrow_exception(error);
}

}  // namespace testsupport
