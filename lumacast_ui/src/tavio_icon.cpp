/*
 * Turns an SVG drawing into a picture in one colour. setName loads the drawing into the renderer,
 * setColor stores the colour, and both ask for a repaint. paint renders the drawing into an
 * offscreen image, recolours it there and draws the result on the item.
 */
#include "tavio_icon.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>

namespace lumacast {

TavioIcon::TavioIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(18, 18);
}

QString TavioIcon::pathOf(const QString& name) {
  return QStringLiteral(":/qt/qml/Lumacast/Ui/icons/%1.svg").arg(name);
}

void TavioIcon::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  if (name.isEmpty()) {
    renderer_.load(QByteArray());
  } else if (!renderer_.load(pathOf(name))) {
    qWarning("TavioIcon: no icon named \"%s\"", qPrintable(name));
  }
  Q_EMIT nameChanged();
  update();
}

void TavioIcon::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Q_EMIT colorChanged();
  update();
}

void TavioIcon::paint(QPainter* painter) {
  if (!renderer_.isValid() || width() <= 0 || height() <= 0) return;
  // The drawings are black; the icon's colour replaces black wherever the drawing covers.
  const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  QImage mask(QSizeF(width() * dpr, height() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(dpr);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  renderer_.render(&p, QRectF(0, 0, width(), height()));
  // SourceIn keeps the mask's alpha and takes the colour from the fill, so soft edges stay soft.
  // On the item's own painter it would also recolour what was already there.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(0, 0, width(), height()), color_);
  p.end();
  painter->drawImage(QRectF(0, 0, width(), height()), mask);
}

}  // namespace lumacast
