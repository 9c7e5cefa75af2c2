// The text a notice shows: its string in the language, with " – " and the detail appended except
// for "connectedTo". Main thread.
#pragma once

#include <QString>

#include "lumacast_ui/tavio_strings.h"
#include "notice.h"

namespace tavio::app {

QString noticeText(const lumacast::TavioStrings& strings, const Notice& notice);

}  // namespace tavio::app
