// The gallery: every shared control in its states, rendered by Qt Quick's software renderer
// (offscreen platform), saved for people to look at and checked pixel by pixel where the rules
// say what colour a place must have.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "lumacast_ui/theme.h"

Q_IMPORT_QML_PLUGIN(Lumacast_UiPlugin)

namespace {

// Distance between two colours, channel by channel.
int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class ControlsGallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lumacast::applyTavioTheme(*qGuiApp);
    view_ = new QQuickView;
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QStringList icons;
    for (const QString& file : QDir(QStringLiteral(":/qt/qml/Lumacast/Ui/icons")).entryList({"*.svg"}))
      icons << file.chopped(4);
    view_->rootContext()->setContextProperty(QStringLiteral("iconNames"), icons);
    view_->setSource(QUrl::fromLocalFile(QStringLiteral(GALLERY_QML)));
    ASSERT_EQ(view_->status(), QQuickView::Ready) << qPrintable(view_->errors().isEmpty() ? QString() : view_->errors().first().toString());
    view_->show();
    shot_ = new QImage(view_->grabWindow());
    QDir().mkpath(QStringLiteral(ARTIFACT_DIR));
    shot_->save(QStringLiteral(ARTIFACT_DIR "/controls-gallery.png"));
  }
  static void TearDownTestSuite() {
    delete shot_;
    delete view_;
  }

  static QQuickItem* item(const char* name) {
    auto* found = view_->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The picture's colour at a point of an item, in the item's own coordinates.
  static QColor at(const char* name, QPointF point) {
    QQuickItem* it = item(name);
    if (!it) return {};
    const QPoint p = (it->mapToScene(point) * shot_->devicePixelRatio()).toPoint();
    return shot_->pixelColor(p);
  }
  static int countNear(const char* name, const QColor& colour, int tolerance);
  static QPointF center(const char* name) {
    QQuickItem* it = item(name);
    return it ? QPointF(it->width() / 2, it->height() / 2) : QPointF();
  }

  static QQuickView* view_;
  static QImage* shot_;
};

QQuickView* ControlsGallery::view_ = nullptr;
QImage* ControlsGallery::shot_ = nullptr;

// How many pixels of an item are within tolerance of a colour.
int ControlsGallery::countNear(const char* name, const QColor& colour, int tolerance) {
  QQuickItem* it = item(name);
  if (!it) return 0;
  const QRect box = it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toAlignedRect() & shot_->rect();
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) n += distance(shot_->pixelColor(x, y), colour) <= tolerance;
  return n;
}

TEST_F(ControlsGallery, GlassButtonsShowTheirStateInTheForeground) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  struct Case {
    const char* button;
    QColor present;
    QColor absent;
  };
  const Case cases[] = {
      {"selectedButton", theme.accent, theme.text},     // selected: accent, no white icon
      {"plainButton", theme.text, theme.accent},        // not selected: the text colour
      {"dangerButton", theme.danger, theme.accent},     // selected and destructive: red
      {"labelButton", theme.text, theme.accent},
  };
  for (const Case& c : cases) {
    EXPECT_GE(countNear(c.button, c.present, 10), 12) << c.button;
    EXPECT_EQ(countNear(c.button, c.absent, 10), 0) << c.button;
  }
}

TEST_F(ControlsGallery, OpaquePanelIsTheCardColour) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  const QColor inside = at("opaquePanel", {8, center("opaquePanel").y()});
  EXPECT_LE(distance(inside, theme.card), 2) << qPrintable(inside.name());
}

}  // namespace
