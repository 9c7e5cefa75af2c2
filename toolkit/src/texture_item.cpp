#include "toolkit/texture_item.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QtQml/qqml.h>

namespace toolkit {

namespace {

// A texture node that owns its texture, also across replacements.
class OwningTextureNode : public QSGSimpleTextureNode {
 public:
  ~OwningTextureNode() override { delete texture(); }

  void replaceTexture(QSGTexture* next) {
    QSGTexture* previous = texture();
    setTexture(next);
    delete previous;
  }
};

}  // namespace

TextureItem::TextureItem(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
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
  update();
  Q_EMIT textureIdChanged();
}

void TextureItem::setSmoothScaling(bool smooth) {
  if (smooth == smoothScaling_) return;
  smoothScaling_ = smooth;
  update();
  Q_EMIT smoothScalingChanged();
}

void TextureItem::setCover(bool cover) {
  if (cover == cover_) return;
  cover_ = cover;
  setClip(cover);
  update();
  Q_EMIT coverChanged();
}

void TextureItem::onFrameAvailable(qint64 id) {
  if (id == textureId_) update();
}

QSGNode* TextureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<OwningTextureNode*>(old);
  if (shownId_ != textureId_) {
    // Another texture: its old picture must not show.
    delete node;
    node = nullptr;
    buffer_ = PixelBuffer{};
    shownId_ = textureId_;
  }
  const bool fresh = textureId_ >= 0 && registry_->copyPixels(textureId_, buffer_);
  if (buffer_.width < 1 || buffer_.height < 1) {
    delete node;
    return nullptr;
  }
  if (!node) node = new OwningTextureNode;
  if (fresh || !node->texture()) {
    // B, G, R, X bytes are QImage's RGB32 on a little-endian machine; the alpha byte is ignored.
    // The texture keeps its own copy: the buffer is reused by the next fetch.
    const QImage image =
        QImage(buffer_.pixels.data(), buffer_.width, buffer_.height, buffer_.width * 4, QImage::Format_RGB32).copy();
    node->replaceTexture(window()->createTextureFromImage(image));
  }
  const QSizeF fitted = QSizeF(buffer_.width, buffer_.height)
                            .scaled(size(), cover_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
  node->setFiltering(smoothScaling_ ? QSGTexture::Linear : QSGTexture::Nearest);
  return node;
}

}  // namespace toolkit
