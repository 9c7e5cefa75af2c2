#include "log.h"

#include <QDebug>

namespace tavio::app {

void logLine(const QString& text) { qInfo().noquote() << "tavio: " + text; }

}  // namespace tavio::app
