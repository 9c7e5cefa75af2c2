// OptionList (QML singleton TavioOptions): lookups in the option lists of drop-downs and segmented
// controls, lists of {value, label} maps. Main thread (QML).
#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace lumacast {

class OptionList : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TavioOptions)
  QML_SINGLETON

 public:
  using QObject::QObject;

  // The position of the first option whose value equals value (numbers compare by value, so 30
  // and 30.0 are the same), or -1: a value that is none of the options selects nothing.
  Q_INVOKABLE static int indexOf(const QVariantList& options, const QVariant& value);
};

}  // namespace lumacast
