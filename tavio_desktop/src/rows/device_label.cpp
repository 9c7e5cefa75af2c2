/*
 * Cuts labels over 34 characters so that the result, ellipsis included, is exactly 34.
 */
#include "rows/device_label.h"

namespace tavio::app {

namespace {

constexpr qsizetype kLongestWhole = 34;

}  // namespace

QString shortDeviceLabel(const QString& label) {
  if (label.size() <= kLongestWhole) return label;
  return label.left(kLongestWhole - 1) + QChar(0x2026);
}

}  // namespace tavio::app
