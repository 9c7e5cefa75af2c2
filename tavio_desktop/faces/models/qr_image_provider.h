// Draws QR codes for QML: "image://qr/<text>" is the code of <text> (level L, smallest version),
// plain black squares on white with a quiet zone of two modules, drawn at the requested size with
// whole pixels per module. Called on the scene graph's loader thread.
#pragma once

#include <QQuickImageProvider>

namespace tavio::app {

class QrImageProvider : public QQuickImageProvider {
 public:
  QrImageProvider();

  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace tavio::app
