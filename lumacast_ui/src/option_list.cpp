/*
 * Finds an option's index by comparing the "value" entry of each map in order.
 */
#include "option_list.h"

namespace lumacast {

int OptionList::indexOf(const QVariantList& options, const QVariant& value) {
  for (qsizetype i = 0; i < options.size(); ++i) {
    if (options[i].toMap().value(QStringLiteral("value")) == value) return int(i);
  }
  return -1;
}

}  // namespace lumacast
