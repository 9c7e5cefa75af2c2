/*
 * Splits a six-character PIN after its third character for display.
 */
#include "models/pairing_text.h"

namespace tavio::app {

QString groupedPin(const QString& pin) {
  if (pin.size() != 6) return pin;
  return pin.left(3) + QLatin1Char(' ') + pin.mid(3);
}

}  // namespace tavio::app
