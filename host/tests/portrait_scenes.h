// The pictures the background-effect tests' phones show as their camera, made from scikit-image's
// astronaut photo, with the regions of the photo the tests compare; and the Y4M file that
// Chromium's fake camera plays. Main thread (they are built before any phone starts).
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace receivertest {

// Regions of the 512 x 512 photo, in its pixels, each well inside what it names.
namespace photo {
inline const QRect face{195, 95, 60, 60};
inline const QRect suit{60, 330, 60, 120};
inline const QRect wall{315, 15, 45, 95};     // the plain wall between her head and the shuttle
inline const QRect shuttle{370, 10, 80, 140};  // the model shuttle's top: background with detail
inline const QRect flag{8, 20, 72, 150};       // stripes and stars (the segmenter keeps part of it)
}  // namespace photo

// A 1280 x 720 camera picture with the photo placed in it; a null picture when the photo is missing.
struct Scene {
  QImage picture;  // RGB32
  QRect photo;     // where the photo lies in the picture

  // A region of the photo in picture pixels.
  QRect map(const QRect& region) const;
};

// The photo shrunk to 440 x 440 at the bottom left of a plain wall of the photo's own wall
// colour: she is about a quarter of the picture wide and 60 % of it high, so auto-framing has
// room to close in; the wall to the right is background far from her.
Scene portraitOnWall();
// The photo, full size, in the middle of pure green (#00FF00): the photo is the keyed subject.
Scene portraitOnGreen();

// The picture as a one-frame Y4M file (4:2:0), converted by ffmpeg; false when that failed.
bool writeY4m(const QImage& picture, const QString& path);

}  // namespace receivertest
