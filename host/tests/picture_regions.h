// Measures over rectangles of decoded pictures (QImage), for tests that compare what the receiver
// put out with what the phone sent. Pure functions; any thread.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <functional>

namespace receivertest {

// Mean over the rectangle's pixels and their three colour channels of |a - b|; the pictures have
// the same size.
inline double meanDifference(const QImage& a, const QImage& b, const QRect& region) {
  double sum = 0;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * region.width() * region.height());
}

// Mean absolute step of grey level to the right and downward neighbours: how much detail the
// rectangle holds (a flat or blurred area gives about 0).
inline double detail(const QImage& picture, const QRect& region) {
  double sum = 0;
  for (int y = region.top(); y < region.bottom(); ++y) {
    for (int x = region.left(); x < region.right(); ++x) {
      const int here = qGray(picture.pixel(x, y));
      sum += std::abs(qGray(picture.pixel(x + 1, y)) - here) + std::abs(qGray(picture.pixel(x, y + 1)) - here);
    }
  }
  return sum / (2.0 * (region.width() - 1) * (region.height() - 1));
}

// How many pixels of the rectangle the predicate accepts.
inline int countPixels(const QImage& picture, const QRect& region, const std::function<bool(QRgb)>& accept) {
  int count = 0;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) count += accept(picture.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

}  // namespace receivertest
