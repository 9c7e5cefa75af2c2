// Where the installed (or built) application keeps its files, found from the running executable:
// bin/tavio beside share/ (the assets, icons and desktop entry). Main thread (needs the application object).
#pragma once

#include <QString>

namespace tavio::app {

// <exe>/../share/<relative>.
QString sharePath(const QString& relative);
// <exe>/../share/tavio/assets/<relative>.
QString assetPath(const QString& relative);

}  // namespace tavio::app
