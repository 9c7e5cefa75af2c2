#include "toolkit/texture_item.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

#include "event_loop.h"

using toolkit::PixelBuffer;
using toolkit::QtTextureRegistry;
using toolkit::TextureItem;

namespace {

// Left half one colour, right half another (B, G, R, A bytes); nothing until `ready`.
class HalvesProvider : public toolkit::PixelProvider {
 public:
  bool copyPixels(PixelBuffer& buffer) override {
    if (!ready) return false;
    buffer.width = 8;
    buffer.height = 4;
    buffer.pixels.clear();
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (x < 4) {
          buffer.pixels.insert(buffer.pixels.end(), {20, 40, 220, 0});  // red; alpha ignored
        } else {
          buffer.pixels.insert(buffer.pixels.end(), {230, 60, 10, 255});  // blue
        }
      }
    }
    return true;
  }
  std::atomic<bool> ready{false};
};

}  // namespace

// The item drawn by the scene graph in a window of its size, on white.
class Shown {
 public:
  explicit Shown(QtTextureRegistry& registry) : item(window.contentItem()) {
    window.setColor(Qt::white);
    window.resize(160, 120);
    item.setSize(QSizeF(160, 120));
    item.setRegistry(registry);
    window.show();
  }
  QImage grab() {
    item.update();
    return window.grabWindow().convertToFormat(QImage::Format_RGB32);
  }
  QQuickWindow window;
  TextureItem item;
};

TEST(TextureItemTest, DrawsTheRegisteredTextureFitted) {
  QtTextureRegistry registry;
  HalvesProvider provider;
  const qint64 id = registry.registerTexture(&provider);
  Shown shown(registry);
  shown.item.setTextureId(id);

  // Nothing to draw yet: the item leaves its area alone.
  EXPECT_EQ(shown.grab().pixelColor(40, 60), QColor(Qt::white));

  provider.ready = true;
  const QImage drawn = shown.grab();
  const QColor red(220, 40, 20), blue(10, 60, 230);
  EXPECT_EQ(drawn.pixelColor(40, 60), red);  // the alpha byte is ignored: opaque
  EXPECT_EQ(drawn.pixelColor(120, 60), blue);
  // 8 x 4 in 160 x 120 keeps its 2:1 aspect: 160 x 80, centred, so rows 0..19 stay clear.
  EXPECT_EQ(drawn.pixelColor(40, 10), QColor(Qt::white));
  EXPECT_EQ(drawn.pixelColor(40, 25), red);
  EXPECT_EQ(drawn.pixelColor(40, 110), QColor(Qt::white));

  // When the provider has nothing new, the last picture is drawn again.
  provider.ready = false;
  EXPECT_EQ(shown.grab().pixelColor(120, 60), blue);

  // Covering: 2:1 scaled to 240 x 120, centred, so the middle 160 columns show red then blue.
  shown.item.setCover(true);
  const QImage covered = shown.grab();
  EXPECT_EQ(covered.pixelColor(40, 10), red);
  EXPECT_EQ(covered.pixelColor(70, 110), red);
  EXPECT_EQ(covered.pixelColor(90, 60), blue);
  shown.item.setCover(false);

  // Another texture id drops the old picture until the new one has a frame.
  const qint64 other = registry.registerTexture(&provider);
  shown.item.setTextureId(other);
  EXPECT_EQ(shown.grab().pixelColor(120, 60), QColor(Qt::white));
  registry.unregisterTexture(other);
  registry.unregisterTexture(id);
}

TEST(TextureItemTest, RepaintsOnItsOwnTexturesFrames) {
  QtTextureRegistry registry;
  HalvesProvider provider;
  const qint64 id = registry.registerTexture(&provider);
  const qint64 other = registry.registerTexture(&provider);
  QQuickWindow window;
  window.resize(80, 40);
  TextureItem item(window.contentItem());
  item.setSize(QSizeF(80, 40));
  item.setRegistry(registry);
  item.setTextureId(id);
  int updates = 0;
  QObject::connect(&window, &QQuickWindow::beforeRendering, [&] { ++updates; });
  window.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return updates > 0; }));
  testsupport::pump(std::chrono::milliseconds(50));
  const int settled = updates;
  registry.markTextureFrameAvailable(other);
  testsupport::pump(std::chrono::milliseconds(100));
  EXPECT_EQ(updates, settled);  // another texture's frame is no reason to draw
  registry.markTextureFrameAvailable(id);
  EXPECT_TRUE(testsupport::waitUntil([&] { return updates > settled; }));
}

TEST(TextureItemTest, IsAvailableToQml) {
  TextureItem::registerQmlType();
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import Toolkit 1.0\nTextureItem { textureId: 7 }", QUrl());
  std::unique_ptr<QObject> made(component.create());
  ASSERT_NE(made, nullptr) << component.errorString().toStdString();
  auto* item = qobject_cast<TextureItem*>(made.get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->textureId(), 7);
}
