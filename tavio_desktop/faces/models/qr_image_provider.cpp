/*
 * Turns the text in an image id into a square QR picture, scaled to whole pixels and centred.
 */
#include "models/qr_image_provider.h"

#include <QPainter>
#include <QUrl>

#include "qr_code.h"

namespace tavio::app {

namespace {

constexpr int kQuiet = 2;
constexpr int kDefaultSide = 188;

}  // namespace

QrImageProvider::QrImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage QrImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // Only the requested width counts; zero or less falls back to the default side.
  const int side = requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (size) *size = image.size();
  const auto qr = encodeQr(QUrl::fromPercentEncoding(id.toUtf8()));
  // Text that cannot be encoded gives a plain white square.
  if (!qr) return image;
  // Whole pixels per module keep every square sharp; what is left over widens the margin.
  const int modules = qr->size + 2 * kQuiet;
  // A 21-module code at side 188 spans 25 modules with its margin: scale 7, offset (188 - 147) / 2
  // = 20.
  const int scale = std::max(1, side / modules);
  const int offset = (side - qr->size * scale) / 2;
  QPainter painter(&image);
  for (int y = 0; y < qr->size; ++y)
    for (int x = 0; x < qr->size; ++x)
      if (qr->at(x, y)) painter.fillRect(offset + x * scale, offset + y * scale, scale, scale, Qt::black);
  return image;
}

}  // namespace tavio::app
