#include "phone_slot.h"

namespace tavio::app {

PhoneSlot::PhoneSlot(std::shared_ptr<lumacast::SenderSession> session) : session_(std::move(session)) {}

QString PhoneSlot::name() const { return QString::fromStdString(session_->hello().name); }

QCoro::Task<> PhoneSlot::close(std::optional<std::string> reason) { co_await session_->close(std::move(reason)); }

}  // namespace tavio::app
