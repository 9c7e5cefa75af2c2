// A message for the user: a string-table key, its placeholder values, whether it is an error,
// and an optional detail shown after the translated text.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavio::app {

struct Notice {
  QString key;
  QVariantMap args;
  bool error = false;
  std::optional<QString> detail;

  bool operator==(const Notice&) const = default;
};

}  // namespace tavio::app

Q_DECLARE_METATYPE(tavio::app::Notice)
