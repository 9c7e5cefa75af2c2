/*
 * Sends each message to the category at info level, without added quotes.
 */
#include "log.h"

namespace tavio::app {

Q_LOGGING_CATEGORY(lcApp, "tavio.controller")

void logLine(const QString& text) { qCInfo(lcApp).noquote() << text; }

}  // namespace tavio::app
