// One connected phone as the rest of the receiver sees it: its name, slot number and session.
// The media side (peer, renderer, frame tap) joins here once the WebRTC engine is in place.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "lumacast_webrtc/signaling_server.h"

namespace tavio::app {

class PhoneSlot : public QObject {
  Q_OBJECT

 public:
  explicit PhoneSlot(std::shared_ptr<lumacast::SenderSession> session);

  QString name() const;
  int slot() const { return session_->slot(); }
  const std::string& deviceId() const { return session_->hello().deviceId; }
  lumacast::SenderSession& session() const { return *session_; }

  // Closes the phone's session, with a bye reason when given; harmless once the phone has gone.
  QCoro::Task<> close(std::optional<std::string> reason = std::nullopt);

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<lumacast::SenderSession> session_;
};

}  // namespace tavio::app
