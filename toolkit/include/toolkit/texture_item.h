// toolkit: a Qt Quick item that draws a registered texture, scaled with its aspect kept to fit
// the item or, with `cover`, to cover it (the item clips what lies outside).
// It asks for a new frame when the registry announces one for its id; the scene graph's render
// thread then fetches the picture from the provider and uploads it as the texture of a texture
// node (no QPainter pass).
#pragma once

#include <QQuickItem>

#include "toolkit/qt_texture_registry.h"

namespace toolkit {

class TextureItem : public QQuickItem {
  Q_OBJECT
  // A number in QML (which has no 64-bit integer type); texture ids stay far below 2^53.
  Q_PROPERTY(double textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)
  // Smooth (linear) scaling; off draws the nearest pixel.
  Q_PROPERTY(bool smoothScaling READ smoothScaling WRITE setSmoothScaling NOTIFY smoothScalingChanged)
  Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)

 public:
  explicit TextureItem(QQuickItem* parent = nullptr);

  // Makes the item available to QML as TextureItem in "Toolkit" 1.0.
  static void registerQmlType();

  // The registry whose textures are drawn: the process-wide one unless set.
  void setRegistry(QtTextureRegistry& registry);

  qint64 textureId() const { return textureId_; }
  void setTextureId(qint64 id);
  bool smoothScaling() const { return smoothScaling_; }
  void setSmoothScaling(bool smooth);
  bool cover() const { return cover_; }
  void setCover(bool cover);

 Q_SIGNALS:
  void textureIdChanged();
  void smoothScalingChanged();
  void coverChanged();

 protected:
  // Render thread, with the main thread blocked.
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  void onFrameAvailable(qint64 id);

  QtTextureRegistry* registry_ = nullptr;
  QMetaObject::Connection connection_;
  qint64 textureId_ = -1;
  bool smoothScaling_ = true;
  bool cover_ = false;
  // The id whose picture the node shows; a new id drops the old picture.
  qint64 shownId_ = -1;
  // Reused for every fetch (render thread only).
  PixelBuffer buffer_;
};

}  // namespace toolkit
