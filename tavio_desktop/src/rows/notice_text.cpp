#include "rows/notice_text.h"

namespace tavio::app {

QString noticeText(const lumacast::TavioStrings& strings, const Notice& notice) {
  QString text = strings.t(notice.key, notice.args);
  // The phone's name is already part of "Connected to {name}".
  if (notice.detail && notice.key != QLatin1String("connectedTo")) text += QStringLiteral(" \u2013 ") + *notice.detail;
  return text;
}

}  // namespace tavio::app
