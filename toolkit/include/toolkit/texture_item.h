// toolkit: a Qt Quick item that draws a registered texture, scaled to fit with its aspect kept.
// It repaints when the registry announces a new frame for its id and then fetches the picture
// from the provider on the scene graph's thread.
#pragma once

#include <QQuickPaintedItem>

#include "toolkit/qt_texture_registry.h"

namespace toolkit {

class TextureItem : public QQuickPaintedItem {
  Q_OBJECT
  // A number in QML (which has no 64-bit integer type); texture ids stay far below 2^53.
  Q_PROPERTY(double textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)

 public:
  explicit TextureItem(QQuickItem* parent = nullptr);

  // Makes the item available to QML as TextureItem in "Toolkit" 1.0.
  static void registerQmlType();

  // The registry whose textures are drawn: the process-wide one unless set.
  void setRegistry(QtTextureRegistry& registry);

  qint64 textureId() const { return textureId_; }
  void setTextureId(qint64 id);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void textureIdChanged();

 private:
  void onFrameAvailable(qint64 id);

  QtTextureRegistry* registry_ = nullptr;
  QMetaObject::Connection connection_;
  qint64 textureId_ = -1;
  // The last picture fetched: drawn again when the provider has nothing new.
  PixelBuffer buffer_;
};

}  // namespace toolkit
