// toolkit: the Messenger on the Qt main loop. Calls are queued to the thread that owns the
// messenger (the main thread) and handled there; replies are queued back to it, so a caller is
// never answered inside its own call, and replies arrive in the order they were given.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <string>

#include "toolkit/method_channel.h"

namespace toolkit {

class QtMessenger : public QObject, public Messenger {
  Q_OBJECT

 public:
  explicit QtMessenger(QObject* parent = nullptr);
  // The process-wide messenger, made on first use and owned by the application object.
  static QtMessenger& instance();

  // Main thread only.
  void setMethodCallHandler(const std::string& channel, MethodCallHandler handler) override;
  // Any thread.
  void invokeMethod(const std::string& channel, MethodCall call, ReplyHandler onReply) override;

 private:
  void deliver(const std::string& channel, const MethodCall& call, ReplyHandler onReply);
  void postReply(ReplyHandler onReply, MethodReply reply);

  std::map<std::string, std::shared_ptr<const MethodCallHandler>> handlers_;
};

}  // namespace toolkit
