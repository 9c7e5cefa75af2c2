// Developer diagnostics of the app: one line each in the logging category "tavio.controller",
// which Qt puts in front of the line ("tavio.controller: signalling server listening on port
// 47800"); QT_LOGGING_RULES="tavio.controller.debug=true" adds its debug lines.
#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tavio::app {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// An informational line.
void logLine(const QString& text);

}  // namespace tavio::app
