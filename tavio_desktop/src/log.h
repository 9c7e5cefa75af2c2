// Developer diagnostics: one line each, starting "tavio: ".
#pragma once

#include <QString>

namespace tavio::app {

void logLine(const QString& text);

}  // namespace tavio::app
