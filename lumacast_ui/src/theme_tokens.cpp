/*
 * Builds the theme values, dark at first, and replaces them all when the mode changes.
 */
#include "theme_tokens.h"

namespace lumacast {

ThemeTokens::ThemeTokens(QObject* parent) : QObject(parent), Theme(buildTavioTheme(true)) {}

void ThemeTokens::setDark(bool value) {
  if (value == dark) return;
  static_cast<Theme&>(*this) = buildTavioTheme(value);
  Q_EMIT changed();
}

QColor ThemeTokens::glassForeground(bool selected, bool danger) const {
  if (!selected) return text;
  // The parameter hides the colour member of the same name, hence this->.
  return danger ? this->danger : accent;
}

}  // namespace lumacast
