/*
 * Carries method calls and replies between channels through the event loop of the messenger's
 * thread. invokeMethod queues the call, deliver looks up the handler when the loop gets to it, and
 * postReply queues the answer in turn. Neither a handler nor a reply callback therefore runs
 * inside the call that caused it.
 */
#include "toolkit/qt_messenger.h"

#include <QCoreApplication>
#include <QPointer>

namespace toolkit {

QtMessenger::QtMessenger(QObject* parent) : QObject(parent) {}

QtMessenger& QtMessenger::instance() {
  static QPointer<QtMessenger> messenger;
  // The QPointer turns null when the application deletes its child, so the next use makes a new
  // messenger.
  if (messenger.isNull()) messenger = new QtMessenger(QCoreApplication::instance());
  return *messenger;
}

void QtMessenger::setMethodCallHandler(const std::string& channel, MethodCallHandler handler) {
  // An empty handler unregisters the channel, and later deliveries answer noHandler.
  if (handler) {
    handlers_[channel] = std::make_shared<const MethodCallHandler>(std::move(handler));
  } else {
    handlers_.erase(channel);
  }
}

void QtMessenger::invokeMethod(const std::string& channel, MethodCall call, ReplyHandler onReply) {
  QMetaObject::invokeMethod(
      this,
      [this, channel, call = std::move(call), onReply = std::move(onReply)]() mutable {
        deliver(channel, call, std::move(onReply));
      },
      Qt::QueuedConnection);
}

void QtMessenger::deliver(const std::string& channel, const MethodCall& call, ReplyHandler onReply) {
  auto found = handlers_.find(channel);
  if (found == handlers_.end()) {
    postReply(std::move(onReply), MethodReply::noHandler());
    return;
  }
  // Held here so that a handler may replace itself while it runs.
  std::shared_ptr<const MethodCallHandler> handler = found->second;
  // A result may be held longer than the messenger lives; its answer is then dropped.
  QPointer<QtMessenger> self(this);
  auto result = std::make_unique<MethodResult>([self, onReply = std::move(onReply)](MethodReply reply) {
    if (self.isNull()) return;
    self->postReply(onReply, std::move(reply));
  });
  (*handler)(call, std::move(result));
}

void QtMessenger::postReply(ReplyHandler onReply, MethodReply reply) {
  if (!onReply) return;
  QMetaObject::invokeMethod(
      this, [onReply = std::move(onReply), reply = std::move(reply)]() mutable { onReply(std::move(reply)); },
      Qt::QueuedConnection);
}

}  // namespace toolkit
