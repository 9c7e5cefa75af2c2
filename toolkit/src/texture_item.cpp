#include "toolkit/texture_item.h"

#include <QImage>
#include <QPainter>
#include <QtQml/qqml.h>

namespace toolkit {

TextureItem::TextureItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setRegistry(QtTextureRegistry::instance());
}

void TextureItem::registerQmlType() { qmlRegisterType<TextureItem>("Toolkit", 1, 0, "TextureItem"); }

void TextureItem::setRegistry(QtTextureRegistry& registry) {
  QObject::disconnect(connection_);
  registry_ = &registry;
  connection_ = connect(registry_, &QtTextureRegistry::frameAvailable, this, &TextureItem::onFrameAvailable);
  update();
}

void TextureItem::setTextureId(qint64 id) {
  if (id == textureId_) return;
  textureId_ = id;
  buffer_ = PixelBuffer{};
  update();
  Q_EMIT textureIdChanged();
}

void TextureItem::onFrameAvailable(qint64 id) {
  if (id == textureId_) update();
}

void TextureItem::paint(QPainter* painter) {
  if (textureId_ >= 0) registry_->copyPixels(textureId_, buffer_);
  if (buffer_.width < 1 || buffer_.height < 1) return;
  // B, G, R, X bytes are QImage's RGB32 on a little-endian machine; the alpha byte is ignored.
  const QImage image(buffer_.pixels.data(), buffer_.width, buffer_.height, buffer_.width * 4, QImage::Format_RGB32);
  const QSizeF fitted = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image);
}

}  // namespace toolkit
