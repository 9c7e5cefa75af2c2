// The logging category of signalling and transport (server, sessions, receiver peer, discovery):
// "tavio.server". QT_LOGGING_RULES="tavio.server.debug=true" turns on its debug lines.
#pragma once

#include <QLoggingCategory>

namespace lumacast {

Q_DECLARE_LOGGING_CATEGORY(lcServer)

}  // namespace lumacast
