// The toolkit's texture item, declared to the window's QML module as TextureItem, so that the
// views and the tools that check them know its type. Main thread.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include "toolkit/texture_item.h"

namespace tavio::app {

struct TextureItemType {
  Q_GADGET
  QML_FOREIGN(toolkit::TextureItem)
  QML_NAMED_ELEMENT(TextureItem)
};

}  // namespace tavio::app
