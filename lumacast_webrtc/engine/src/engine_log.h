// The engine's logging category, "tavio.engine" (QT_LOGGING_RULES="tavio.engine.debug=true").
// Streaming threads log through it too: Qt's logging is thread-safe.
#pragma once

#include <QLoggingCategory>

namespace lumacast {

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

}  // namespace lumacast
