/*
 * Builds the test pictures by drawing one photo onto a plain 1280 x 720 background, and has ffmpeg
 * turn a picture into a video file. Each Scene keeps the rectangle the photo was drawn into, so
 * map can find photo regions again in the finished picture.
 */
#include "portrait_scenes.h"

#include <QFileInfo>
#include <QPainter>
#include <QProcess>

namespace receivertest {

namespace {

constexpr char kAstronaut[] = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr QSize kPictureSize{1280, 720};

QImage astronaut() { return QImage(QString::fromLatin1(kAstronaut)); }

// A null picture when the photo is missing.
Scene place(const QImage& photo, const QColor& around, const QRect& where) {
  if (photo.isNull()) return {};
  Scene scene{QImage(kPictureSize, QImage::Format_RGB32), where};
  scene.picture.fill(around);
  QPainter painter(&scene.picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(where, photo);
  return scene;
}

}  // namespace

// Scales from the 512-pixel photo, then shifts: in portraitOnWall the face (195, 95, 60 x 60) is
// scaled by 440/512 and lands at (248, 362), 52 x 52.
QRect Scene::map(const QRect& region) const {
  const double sx = photo.width() / 512.0, sy = photo.height() / 512.0;
  return QRect(photo.x() + qRound(region.x() * sx), photo.y() + qRound(region.y() * sy),
               qRound(region.width() * sx), qRound(region.height() * sy));
}

Scene portraitOnWall() {
  const QImage photo = astronaut();
  return place(photo, photo.isNull() ? QColor() : photo.pixelColor(340, 30), QRect(80, 280, 440, 440));
}

Scene portraitOnGreen() { return place(astronaut(), QColor(0, 255, 0), QRect(384, 104, 512, 512)); }

bool writeY4m(const QImage& picture, const QString& path) {
  const QString png = path + QStringLiteral(".png");
  if (!picture.save(png)) return false;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                          QStringLiteral("-i"), png, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
  // A 4:2:0 frame takes 1.5 bytes per pixel, 1382400 at 1280 x 720, so a file of no more than
  // 921600 bytes lacks a whole frame.
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 &&
         QFileInfo(path).size() > picture.width() * picture.height();
}

}  // namespace receivertest
