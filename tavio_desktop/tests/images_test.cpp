// The image helpers on real files written by Qt's PNG and JPEG encoders, and the placeholder
// picture drawn with the system's fonts.
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "images.h"

namespace {

using tavio::app::loadRgba;
using tavio::app::renderPlaceholder;
using tavio::app::RgbaImage;

// Reads one pixel as red, green, blue and alpha. The offset assumes rows packed without padding,
// four bytes a pixel, so in a 1280-wide image pixel (0, 1) starts at byte 5120. Nothing checks the
// range, so x and y must lie inside the image. The unsigned cast matters where char is signed, as
// 250 would otherwise read as a negative number.
std::vector<int> pixel(const RgbaImage& image, int x, int y) {
  const auto* p = reinterpret_cast<const unsigned char*>(image.rgba.constData()) + (y * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Left half orange, right half teal, so that scaling keeps the halves where they were.
QString writeHalves(const QTemporaryDir& dir, const QString& name, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(250, 120, 10));
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Integer division gives an odd width's extra column to teal: 999 pixels make 499 orange and
    // 500 teal.
    std::fill(line + width / 2, line + width, qRgb(10, 160, 150));
  }
  const QString path = dir.filePath(name);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(image.save(path, format, 95));
  return path;
}

TEST(ImagesTest, LoadsScaledToTheLongerSideLimit) {
  QTemporaryDir dir;
  struct Case {
    const char* file;
    const char* format;
    int width, height, maxSide, loadedWidth, loadedHeight;
  };
  // The longer side shrinks to maxSide and the other follows in proportion: 4000x3000 at 1920
  // gives 3000 * 1920 / 4000 = 1440. The 1000x500 picture is already below its limit and must not
  // be enlarged.
  for (const Case& c : {Case{"photo.jpg", "JPEG", 4000, 3000, 1920, 1920, 1440},
                        Case{"small.png", "PNG", 1000, 500, 1920, 1000, 500},
                        Case{"tall.png", "PNG", 300, 1200, 432, 108, 432},
                        Case{"logo.jpg", "JPEG", 999, 333, 288, 288, 96},
                        Case{"scan.bmp", "BMP", 2400, 1200, 1920, 1920, 960},
                        Case{"web.webp", "WEBP", 3000, 2000, 1920, 1920, 1280}}) {
    const QString path = writeHalves(dir, c.file, c.width, c.height, c.format);
    const std::optional<RgbaImage> image = loadRgba(path, c.maxSide);
    ASSERT_TRUE(image) << c.file;
    EXPECT_EQ(image->width, c.loadedWidth) << c.file;
    EXPECT_EQ(image->height, c.loadedHeight) << c.file;
    ASSERT_EQ(image->rgba.size(), qsizetype{c.loadedWidth} * c.loadedHeight * 4);
    // JPEG and WebP are lossy: colours within a small margin, alpha opaque.
    const std::vector<int> left = pixel(*image, 2, image->height / 2);
    // Both samples sit three columns in from their edge, well away from the middle, where scaling
    // may blend the two colours. In the narrowest result, 108 wide, they are columns 2 and 105
    // with the border at 54.
    const std::vector<int> right = pixel(*image, image->width - 3, image->height / 2);
    const std::vector<int> orange{250, 120, 10, 255}, teal{10, 160, 150, 255};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(left[i], orange[i], 8) << c.file << " channel " << i;
      EXPECT_NEAR(right[i], teal[i], 8) << c.file << " channel " << i;
    }
  }
}

// Three ways to fail: a file whose contents contradict its extension, a path that does not exist,
// and a directory. Each must return an empty optional.
TEST(ImagesTest, UnreadableFilesGiveNothing) {
  QTemporaryDir dir;
  QFile text(dir.filePath("notes.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  EXPECT_FALSE(loadRgba(dir.filePath("notes.png")));
  EXPECT_FALSE(loadRgba(dir.filePath("missing.jpg")));
  EXPECT_FALSE(loadRgba(dir.path()));
}

TEST(ImagesTest, PlaceholderIsADarkGradientWithTwoCentredTexts) {
  const RgbaImage placeholder = renderPlaceholder(QStringLiteral("Waiting for connection\u2026"));
  ASSERT_EQ(placeholder.width, 1280);
  ASSERT_EQ(placeholder.height, 720);
  ASSERT_EQ(placeholder.rgba.size(), 1280 * 720 * 4);
  // Corners: the gradient's ends, #0B0F17 top left and #0E1117 bottom right, opaque.
  const std::vector<int> topLeft = pixel(placeholder, 0, 0), bottomRight = pixel(placeholder, 1279, 719);
  const std::vector<int> start{0x0B, 0x0F, 0x17, 255}, end{0x0E, 0x11, 0x17, 255};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(topLeft[i], start[i], 2);
    EXPECT_NEAR(bottomRight[i], end[i], 2);
  }
  // Light text pixels lie in two bands (name above the centre, caption below), centred.
  auto brightColumns = [&](int top, int bottom) {
    // These starting values mark an empty band: with no bright pixel the result stays (1280, -1),
    // which the checks below recognise by the -1.
    int left = placeholder.width, right = -1;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < placeholder.width; ++x) {
        // Red alone is enough to tell text from background, whose corners have red values of only
        // 11 and 14.
        if (pixel(placeholder, x, y)[0] > 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return std::pair(left, right);
  };
  const auto [nameLeft, nameRight] = brightColumns(300, 360);
  const auto [captionLeft, captionRight] = brightColumns(380, 420);
  // These guards must come before the centring checks: an empty band would give (1280 - 1) / 2.0 =
  // 639.5 and pass as centred.
  ASSERT_GE(nameRight, 0);
  ASSERT_GE(captionRight, 0);
  EXPECT_NEAR((nameLeft + nameRight) / 2.0, 640, 8);
  EXPECT_NEAR((captionLeft + captionRight) / 2.0, 640, 8);
  // The caption is the longer line.
  EXPECT_GT(captionRight - captionLeft, nameRight - nameLeft);
  EXPECT_EQ(brightColumns(0, 250).second, -1);
  EXPECT_EQ(brightColumns(450, 720).second, -1);
}

}  // namespace
