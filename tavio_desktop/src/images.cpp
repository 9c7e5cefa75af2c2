/*
 * Both public functions end in toRgba, which packs the QImage they made into gapless
 * straight-alpha bytes. loadRgba settles the target size before it decodes, so that the reader can
 * scale while reading. renderPlaceholder paints its background first and then two lines of text
 * through drawCentred, which centres on the placeholder's width and therefore suits only a canvas
 * that wide.
 */
#include "images.h"

#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavio::app {

namespace {

constexpr int kPlaceholderWidth = 1280;
constexpr int kPlaceholderHeight = 720;

RgbaImage toRgba(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage result;
  result.width = rgba.width();
  result.height = rgba.height();
  const qsizetype row = qsizetype{result.width} * 4;
  result.rgba.resize(row * result.height);
  for (int y = 0; y < result.height; ++y) {
    // Rows are copied one at a time because QImage decides its own stride, while the result has no
    // padding. At 1280 pixels a row takes 5120 bytes, so row 2 starts at byte 10240.
    std::copy_n(reinterpret_cast<const char*>(rgba.constScanLine(y)), row, result.rgba.data() + row * y);
  }
  return result;
}

// One line of text centred horizontally with its vertical centre at centreY.
void drawCentred(QPainter& painter, const QString& text, double pixelSize, int weight, double opacity,
                 double centreY) {
  QFont font;
  font.setFamilies({QStringLiteral("Segoe UI Variable Display"), QStringLiteral("Segoe UI"),
                    QStringLiteral("Helvetica Neue")});
  // Point sizes at the image's resolution give the wanted pixel size without rounding it.
  font.setPointSizeF(pixelSize * 72.0 / painter.device()->logicalDpiY());
  font.setWeight(static_cast<QFont::Weight>(weight));
  painter.setFont(font);
  const QFontMetricsF metrics(font, painter.device());
  const double x = (kPlaceholderWidth - metrics.horizontalAdvance(text)) / 2;
  // drawText takes the baseline, not the centre. With ascent 60 and descent 20, a centre of 331.2
  // gives the baseline 351.2, and the text spans 291.2 to 371.2, evenly around the centre.
  const double baseline = centreY + (metrics.ascent() - metrics.descent()) / 2;
  painter.setPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)));
  painter.drawText(QPointF(x, baseline), text);
}

}  // namespace

std::optional<RgbaImage> loadRgba(const QString& path, int maxSide) {
  QImageReader reader(path);
  // The header gives the size; formats that do not tell it are decoded once to learn it.
  QSize size = reader.size();
  if (!size.isValid()) {
    // A second reader does the probing, so that the first is still unread when the real decode
    // starts.
    const QImage probe = QImageReader(path).read();
    if (probe.isNull()) return std::nullopt;
    size = probe.size();
  }
  // The upper bound of 1 keeps small pictures from being enlarged. A 4000 x 3000 photo with
  // maxSide 1920 gives 0.48 and is read at 1920 x 1440.
  const double scale = std::clamp(static_cast<double>(maxSide) / std::max(size.width(), size.height()), 0.0, 1.0);
  if (scale < 1) {
    const int width = std::max(1, static_cast<int>(std::lround(size.width() * scale)));
    // Height follows from the rounded width to hold the proportions. The minimum of 1 matters for
    // thin pictures: 10000 x 2 would otherwise round to a height of 0.
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(size.height()) * width / size.width())));
    reader.setScaledSize(QSize(width, height));
  }
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return toRgba(image);
}

RgbaImage renderPlaceholder(const QString& caption) {
  QImage canvas(kPlaceholderWidth, kPlaceholderHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient gradient(0, 0, kPlaceholderWidth, kPlaceholderHeight);
  gradient.setColorAt(0, QColor(0x0B, 0x0F, 0x17));
  gradient.setColorAt(0.5, QColor(0x14, 0x1B, 0x26));
  gradient.setColorAt(1, QColor(0x0E, 0x11, 0x17));
  // A new QImage holds uninitialised pixels, so this opaque fill must cover the whole canvas
  // before any text is drawn.
  painter.fillRect(canvas.rect(), gradient);
  drawCentred(painter, QStringLiteral("Tavio"), 64.8, 600, 0.92, kPlaceholderHeight / 2.0 - 28.8);
  drawCentred(painter, caption, 25.2, 400, 0.60, kPlaceholderHeight / 2.0 + 36);
  painter.end();
  return toRgba(canvas);
}

}  // namespace tavio::app
