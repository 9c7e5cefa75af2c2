// Coroutines that nobody awaits.
//
// A coroutine started from a signal or a timer runs on after the call that started it returns and
// resumes whenever what it awaits completes: by then its object may be gone. Every such coroutine
// is started through `detached`, which ties it to a guard:
//  - an object pointer (QObject): the work runs as long as the object lives; a member coroutine
//    started this way holds `QPointer self(this)` and checks it after every co_await before it
//    touches a member, because a raw `this` is not safe across a suspension;
//  - a std::shared_ptr: the work keeps the object alive until it ends, so it may use `this` freely
//    (it must still notice when the object was closed meanwhile).
// What the work throws is logged and goes no further: nobody could catch it.
// Main thread only.
#pragma once

#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace toolkit {

Q_DECLARE_LOGGING_CATEGORY(lcDetached)

namespace detail {

template <typename Guard, typename Method, typename... Args>
QCoro::Task<> runGuarded(Guard guard, Method method, Args... args) {
  try {
    if (guard) co_await std::invoke(method, &*guard, std::move(args)...);
  } catch (const std::exception& error) {
    qCWarning(lcDetached).noquote() << "detached work failed:" << error.what();
  }
}

}  // namespace detail

// Starts `(object->*method)(args...)`, a member coroutine, without awaiting it. The arguments are
// copied into the coroutine.
template <typename T, typename Method, typename... Args>
  requires std::is_base_of_v<QObject, T>
void detached(T* object, Method method, Args... args) {
  detail::runGuarded(QPointer<T>(object), method, std::move(args)...);
}

template <typename T, typename Method, typename... Args>
void detached(std::shared_ptr<T> object, Method method, Args... args) {
  detail::runGuarded(std::move(object), method, std::move(args)...);
}

}  // namespace toolkit
