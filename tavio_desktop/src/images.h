// Picture files and the placeholder caption turned into RGBA bitmaps for the native pipeline.
// Main thread (QPainter text needs the GUI application's fonts).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavio::app {

// 4 bytes a pixel in the order R, G, B, A, straight alpha, rows top to bottom without gaps.
struct RgbaImage {
  QByteArray rgba;
  int width = 0;
  int height = 0;
};

// The file's first frame, decoded at most maxSide pixels on its longer side (scaled in the
// decoder, so a large photo is never held at full size). None when the file cannot be read.
std::optional<RgbaImage> loadRgba(const QString& path, int maxSide = 1920);

// The 1280 x 720 picture the system camera shows while no phone sends: a dark gradient, the
// product name and the caption under it.
RgbaImage renderPlaceholder(const QString& caption);

}  // namespace tavio::app
