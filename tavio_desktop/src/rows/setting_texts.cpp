/*
 * Turns slider values into display text; the forms with decimals all go through fixedText, which
 * rounds before it formats.
 */
#include "rows/setting_texts.h"

#include <algorithm>
#include <cmath>

namespace tavio::app {

QString fixedText(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  // With one decimal, -0.04 scales to -0.4 and rounds to -0; clearing the sign here lets
  // exposureText see "0.0" and put a plus before it.
  if (rounded == 0) rounded = 0;  // drops the sign of -0
  return QString::number(rounded, 'f', decimals);
}

QString percentText(double value) { return QString::number(std::lround(value * 100)); }

QString exposureText(double value) {
  const QString number = fixedText(value, 1);
  return (number.startsWith(QLatin1Char('-')) ? number : QLatin1Char('+') + number) + QStringLiteral(" EV");
}

QString gammaText(double value) { return fixedText(value, 2); }

QString hueText(double value) { return QString::number(std::lround(value)) + QStringLiteral("°"); }

QString zoomText(double value) { return fixedText(value, 1) + QStringLiteral("×"); }

QString panText(double value) { return fixedText(value, 2); }

QString wholeText(double value) { return QString::number(std::lround(value)); }

QString nameText(std::string_view name) { return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())); }

QString fileNameOf(const QString& path) {
  // lastIndexOf gives -1 for a separator that is absent, so a bare name starts at 0 and comes back
  // whole.
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(slash + 1);
}

}  // namespace tavio::app
