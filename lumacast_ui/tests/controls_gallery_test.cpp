// The gallery: every shared control in its states, rendered by Qt Quick's software renderer
// (offscreen platform) or, when run under an X server with QT_QPA_PLATFORM=xcb, by OpenGL (where
// glass is frosted), saved for people to look at and checked pixel by pixel where the rules say
// what colour a place must have.
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "lumacast_ui/glass.h"
#include "lumacast_ui/theme.h"

Q_IMPORT_QML_PLUGIN(Lumacast_UiPlugin)

namespace {

// Distance between two colours, channel by channel.
int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Items under an item (in the visual tree, where repeated items live) with the given name.
void collect(QQuickItem* under, const QString& name, QList<QQuickItem*>& out) {
  for (QQuickItem* child : under->childItems()) {
    if (child->objectName() == name) out << child;
    collect(child, name, out);
  }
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_));
    shot_ = new QImage(view_->grabWindow());
    QDir().mkpath(QStringLiteral(ARTIFACT_DIR));
    shot_->save(software() ? QStringLiteral(ARTIFACT_DIR "/controls-gallery.png")
                           : QStringLiteral(ARTIFACT_DIR "/controls-gallery-gpu.png"));
  }
  static void TearDownTestSuite() {
    delete shot_;
    delete view_;
  }

  static bool software() {
    return view_->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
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
  static QPoint scenePoint(QQuickItem* it, QPointF point);
  static int countNear(const char* name, const QColor& colour, int tolerance);
  static int brightest(const char* name);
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

// The largest channel value of any pixel of an item: how strongly its brightest part is drawn.
int ControlsGallery::brightest(const char* name) {
  QQuickItem* it = item(name);
  if (!it) return 0;
  const QRect box = it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toAlignedRect() & shot_->rect();
  int most = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = shot_->pixelColor(x, y);
      most = std::max({most, c.red(), c.green(), c.blue()});
    }
  return most;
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

TEST_F(ControlsGallery, LabelledGlassButtonIsAPillAndTheOthersCircles) {
  EXPECT_GT(item("labelButton")->width(), item("labelButton")->height() * 2);
  EXPECT_EQ(item("plainButton")->width(), item("plainButton")->height());
}

TEST_F(ControlsGallery, BarsLineUpTheirControlsAndScrollWhenTooNarrow) {
  QQuickItem* first = item("railFirst");
  QQuickItem* last = item("railLast");
  EXPECT_NEAR(first->mapToScene({0, 0}).x(), last->mapToScene({0, 0}).x(), 0.5);
  EXPECT_GT(last->mapToScene({0, 0}).y(), first->mapToScene({0, 0}).y() + 5 * first->height());
  EXPECT_GT(item("rail")->height(), item("rail")->width() * 5);

  // The narrow bar's last button lies beyond its right end and is clipped away in the picture.
  QQuickItem* bar = item("narrowBar");
  QQuickItem* hidden = item("hiddenButton");
  const qreal barRight = bar->mapToScene({bar->width(), 0}).x();
  EXPECT_GT(hidden->mapToScene({0, 0}).x(), barRight);
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  EXPECT_EQ(countNear("hiddenButton", theme.text, 10), 0);
}

TEST_F(ControlsGallery, OpaquePanelIsTheCardAndTheOtherLetsTheBackdropThrough) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  const QColor opaque = at("opaquePanel", {8, center("opaquePanel").y()});
  EXPECT_LE(distance(opaque, theme.card), 2) << qPrintable(opaque.name());

  // Beneath the frosted panel the orange stripe meets the green one. Tinted, each shows through;
  // blurred (not in the software renderer, which has no shader effects) the edge is soft.
  const qreal a = theme.glassTint.alphaF();
  auto tinted = [&](const QColor& c) {
    return QColor::fromRgbF(c.redF() * (1 - a) + theme.glassTint.redF() * a, c.greenF() * (1 - a) + theme.glassTint.greenF() * a,
                            c.blueF() * (1 - a) + theme.glassTint.blueF() * a);
  };
  QQuickItem* panel = item("frostedPanel");
  const qreal edge = panel->mapFromScene(item("backdrop")->mapToScene({88, 0})).x();
  const qreal y = panel->height() - 5;  // in the padding, below the title
  const QColor nearEdge = at("frostedPanel", {edge - 4, y});
  if (software()) {
    EXPECT_LE(distance(nearEdge, tinted(QColor("#FF9F0A"))), 3) << qPrintable(nearEdge.name());
  } else {
    EXPECT_GT(distance(nearEdge, tinted(QColor("#FF9F0A"))), 12) << qPrintable(nearEdge.name());
    EXPECT_GT(distance(nearEdge, tinted(QColor("#30D158"))), 12) << qPrintable(nearEdge.name());
  }
  // Its rounded corner lets the backdrop through unblurred and untinted.
  EXPECT_LE(distance(at("frostedPanel", {1, 1}), QColor("#FF9F0A")), 3);
}

TEST_F(ControlsGallery, ReducedTransparencyMakesEveryGlassSurfaceOpaque) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  lumacast::Glass::instance()->setReduceTransparency(true);
  const QImage opaque = view_->grabWindow();
  opaque.save(software() ? QStringLiteral(ARTIFACT_DIR "/controls-gallery-opaque.png")
                         : QStringLiteral(ARTIFACT_DIR "/controls-gallery-opaque-gpu.png"));
  lumacast::Glass::instance()->setReduceTransparency(false);
  const QImage glass = view_->grabWindow();
  QQuickItem* panel = item("frostedPanel");
  const QPoint p = panel->mapToScene({8, panel->height() - 5}).toPoint();
  EXPECT_LE(distance(opaque.pixelColor(p), theme.card), 2) << qPrintable(opaque.pixelColor(p).name());
  EXPECT_GT(distance(glass.pixelColor(p), theme.card), 40) << qPrintable(glass.pixelColor(p).name());
}

TEST_F(ControlsGallery, TextFieldIsFilledWithoutABorder) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  QQuickItem* field = item("textField");
  // Its left edge, just inside the rounded corners, is the fill, as is a point on the middle line.
  for (const QPointF p : {QPointF(1, field->height() / 2), QPointF(field->width() - 4, field->height() / 2)})
    EXPECT_LE(distance(at("textField", p), theme.textFieldFill), 2) << p.x();
}

TEST_F(ControlsGallery, SwitchIsAccentOnlyWhenOn) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  EXPECT_GE(countNear("switchOn", theme.accent, 6), 100);
  EXPECT_EQ(countNear("switchOff", theme.accent, 40), 0);
}

TEST_F(ControlsGallery, SliderShowsItsValueClampedWithTheThumbAtTheEnd) {
  struct Case {
    const char* row;
    const char* text;
    qreal position;  // of the thumb's centre along the track, 0..1
  };
  for (const Case& c : {Case{"sliderInRange", "0.25", 0.625}, Case{"sliderAbove", "9.0×", 1}, Case{"sliderBelow", "-2.00", 0}}) {
    QQuickItem* row = item(c.row);
    auto* slider = row->findChild<QQuickItem*>(QStringLiteral("slider"));
    auto* thumb = row->findChild<QQuickItem*>(QStringLiteral("thumb"));
    auto* text = row->findChild<QQuickItem*>(QStringLiteral("valueText"));
    ASSERT_TRUE(slider && thumb && text) << c.row;
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.text)) << c.row;
    // Where the thumb must be, and its white centre there in the picture.
    const qreal travel = slider->width() - thumb->width();
    const QPointF expected = slider->mapToScene({thumb->width() / 2 + c.position * travel, slider->height() / 2});
    const QPointF actual = thumb->mapToScene({thumb->width() / 2, thumb->height() / 2});
    EXPECT_NEAR(actual.x(), expected.x(), 1) << c.row;
    EXPECT_LE(distance(shot_->pixelColor(expected.toPoint()), Qt::white), 2) << c.row;
  }
}

TEST_F(ControlsGallery, LongValueTextLeavesTheLabelItsPlace) {
  QQuickItem* row = item("sliderLongText");
  auto* text = row->findChild<QQuickItem*>(QStringLiteral("valueText"));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->property("truncated").toBool());
  // The label (the row's first text) ends before the value text begins.
  EXPECT_GT(text->mapToScene({0, 0}).x(), row->mapToScene({16 + 50, 0}).x());
}

TEST_F(ControlsGallery, DropdownShowsTheChosenLabelAndNothingForAValueNotOffered) {
  struct Case {
    const char* row;
    int index;
    const char* shown;
  };
  for (const Case& c : {Case{"dropdownChosen", 1, "1920 × 1080"}, Case{"dropdownNone", -1, ""}}) {
    auto* box = item(c.row)->findChild<QQuickItem*>(QStringLiteral("dropdown"));
    ASSERT_TRUE(box) << c.row;
    EXPECT_EQ(box->property("currentIndex").toInt(), c.index) << c.row;
    EXPECT_EQ(box->property("displayText").toString(), QString::fromUtf8(c.shown)) << c.row;
  }
  // In the picture: text pixels (secondary text over the card) left of the chevrons only when chosen.
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  auto textPixels = [&](const char* row) {
    auto* box = item(row)->findChild<QQuickItem*>(QStringLiteral("dropdown"));
    const QRect area = box->mapRectToScene(QRectF(0, 0, box->width() - 24, box->height())).toAlignedRect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += distance(shot_->pixelColor(x, y), theme.card) > 60;
    return n;
  };
  EXPECT_GT(textPixels("dropdownChosen"), 30);
  EXPECT_EQ(textPixels("dropdownNone"), 0);
}

TEST_F(ControlsGallery, LongRowTextsWrapLeftOfTheirControl) {
  struct Case {
    const char* row;
    const char* text;     // the wrapping text's object name
    const char* control;  // the trailing control's
  };
  for (const Case& c : {Case{"switchLongLabel", "labelText", "switch"},
                        Case{"dropdownLongHint", "subtitleText", "dropdown"},
                        Case{"dropdownLongLabel", "titleText", "dropdown"}}) {
    QQuickItem* row = item(c.row);
    ASSERT_TRUE(row) << c.row;
    auto* text = row->findChild<QQuickItem*>(QString::fromLatin1(c.text));
    auto* control = row->findChild<QQuickItem*>(QString::fromLatin1(c.control));
    ASSERT_TRUE(text && control) << c.row;
    EXPECT_GE(text->property("lineCount").toInt(), 2) << c.row;
    EXPECT_FALSE(text->property("truncated").toBool()) << c.row;
    // The text's box, and what it draws, end before the control begins; the row holds every line.
    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    EXPECT_LE(text->property("contentWidth").toReal(), text->width()) << c.row;
    EXPECT_LE(box.right(), control->mapToScene({0, 0}).x()) << c.row;
    EXPECT_LE(box.bottom(), row->mapToScene({0, row->height()}).y()) << c.row;
    // And the control draws what it shows inside itself, not out over the text.
    auto* shown = control->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(shown) << c.row;
    EXPECT_LE(shown->property("contentWidth").toReal(), shown->width()) << c.row;
  }
}

TEST_F(ControlsGallery, DropdownListOpensUnderItsBoxEndingWithIt) {
  // The box ends at the row's right edge, often the panel's: a wider list must not run past it.
  auto* box = item("dropdownNone")->findChild<QQuickItem*>(QStringLiteral("dropdown"));
  ASSERT_TRUE(box);
  auto* popup = box->property("popup").value<QObject*>();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(QMetaObject::invokeMethod(popup, "open"));
  const double x = popup->property("x").toDouble();
  const double width = popup->property("width").toDouble();
  QMetaObject::invokeMethod(popup, "close");
  EXPECT_GT(width, box->width());
  EXPECT_NEAR(x + width, box->width(), 0.5);
  EXPECT_GT(popup->property("y").toDouble(), box->height());
}

TEST_F(ControlsGallery, DropdownBoxHoldsItsWidestLabelAndTheHintWrapsLeftOfIt) {
  QQuickItem* row = item("dropdownHint");
  ASSERT_TRUE(row);
  auto* box = row->findChild<QQuickItem*>(QStringLiteral("dropdown"));
  ASSERT_TRUE(box);
  auto* shown = box->property("contentItem").value<QQuickItem*>();
  QList<QQuickItem*> hints;
  collect(row, QStringLiteral("subtitleText"), hints);
  ASSERT_TRUE(shown);
  ASSERT_EQ(hints.size(), 1);
  // "Performance", the wider label, fits the box's text area; "Lossless" is shown whole inside it.
  const QFontMetricsF metrics(shown->property("font").value<QFont>());
  EXPECT_GE(shown->width() + 0.5, metrics.horizontalAdvance(QStringLiteral("Performance")));
  EXPECT_LE(shown->implicitWidth(), shown->width() + 0.5);
  QQuickItem* hint = hints.first();
  EXPECT_LE(hint->mapToScene({hint->width(), 0}).x(), box->mapToScene({0, 0}).x());
}

TEST_F(ControlsGallery, ChoiceMarksExactlyTheChosenSegment) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  QQuickItem* choice = item("choice");
  QList<QQuickItem*> selected;
  collect(choice, QStringLiteral("selectedSegment"), selected);
  ASSERT_EQ(selected.size(), 1);
  const QPointF inside = selected.first()->mapToScene({4, selected.first()->height() / 2});
  EXPECT_LE(distance(shot_->pixelColor(inside.toPoint()), theme.selectedSegment), 2);
  // The first segment is the chosen one ("fill"): its left end, not the control's right end.
  const QQuickItem* segments = choice->findChild<QQuickItem*>(QStringLiteral("segments"));
  EXPECT_LT(inside.x(), segments->mapToScene({segments->width() / 3, 0}).x());
}

TEST_F(ControlsGallery, DisabledRowsOfEveryKindAreDimmedAsAWhole) {
  const lumacast::Theme theme = lumacast::buildTavioTheme(true);
  // The text colour drawn at the theme's disabled opacity over the section's card.
  const qreal a = theme.disabledOpacity;
  const QColor dimmedText = QColor::fromRgbF(theme.card.redF() * (1 - a) + theme.text.redF() * a,
                                             theme.card.greenF() * (1 - a) + theme.text.greenF() * a,
                                             theme.card.blueF() * (1 - a) + theme.text.blueF() * a);
  const int dimmedStrength = std::max({dimmedText.red(), dimmedText.green(), dimmedText.blue()});
  struct Case {
    const char* disabled;
    const char* enabled;  // the same kind of row, enabled
  };
  const Case cases[] = {{"rowDisabled", "tappableRow"},
                        {"switchDisabled", "switchOn"},
                        {"dropdownDisabled", "dropdownChosen"},
                        {"sliderDisabled", "sliderInRange"},
                        {"choiceDisabled", "choice"}};
  for (const Case& c : cases) {
    // The enabled row's title is drawn at full strength; nothing of the disabled one is (title,
    // hint, icon, switch, thumb or track): its brightest part is its title's dimmed white, or a
    // dimmed knob over its dimmed track.
    const int enabled = brightest(c.enabled);
    const int disabled = brightest(c.disabled);
    EXPECT_GE(enabled, 240) << c.enabled;
    EXPECT_LE(disabled, enabled * 4 / 5) << c.disabled;
    EXPECT_GE(disabled, dimmedStrength - 12) << c.disabled;
    EXPECT_EQ(countNear(c.disabled, theme.text, 60), 0) << c.disabled;
    EXPECT_EQ(countNear(c.disabled, theme.accent, 60), 0) << c.disabled;
    // Text drawn without distance fields keeps whole pixels at exactly the dimmed colour.
    if (software()) {
      EXPECT_GE(countNear(c.disabled, dimmedText, 6), 12) << c.disabled;
    }
  }
  // The accent that the disabled switch and row icon dim is there in their enabled twins.
  EXPECT_GE(countNear("switchOn", theme.accent, 6), 100);
  EXPECT_GE(countNear("tappableRow", theme.accent, 40), 12);
}

// The tests below click and drag; the picture above was taken before them.

QPoint ControlsGallery::scenePoint(QQuickItem* it, QPointF point) { return it->mapToScene(point).toPoint(); }

TEST_F(ControlsGallery, ClickingTheLabelAreaOfASwitchRowTogglesIt) {
  struct Case {
    const char* row;
    bool reported;
  };
  for (const Case& c : {Case{"switchOff", true}, Case{"switchOn", false}}) {
    QQuickItem* row = item(c.row);
    QSignalSpy toggled(row, SIGNAL(toggled(bool)));
    QTest::mouseClick(view_, Qt::LeftButton, {}, scenePoint(row, {40, row->height() / 2}));
    ASSERT_EQ(toggled.count(), 1) << c.row;
    EXPECT_EQ(toggled.first().at(0).toBool(), c.reported) << c.row;
  }
}

// The owner's value is what a switch and a drop-down show, before and after the user acts (their
// owners update rows in place, so a control that kept its own state would disagree with them).
TEST_F(ControlsGallery, SwitchAndDropdownShowTheOwnersValueAfterTheUserActs) {
  QQuickItem* row = item("switchOff");
  auto* knob = row->findChild<QQuickItem*>(QStringLiteral("switch"));
  ASSERT_TRUE(knob);
  QSignalSpy toggled(row, SIGNAL(toggled(bool)));
  QTest::mouseClick(view_, Qt::LeftButton, {}, scenePoint(knob, {knob->width() / 2, knob->height() / 2}));
  ASSERT_EQ(toggled.count(), 1);
  EXPECT_TRUE(toggled.first().at(0).toBool());
  EXPECT_FALSE(knob->property("checked").toBool()) << "the switch waits for its owner";
  row->setProperty("checked", true);
  EXPECT_TRUE(knob->property("checked").toBool());
  row->setProperty("checked", false);
  EXPECT_FALSE(knob->property("checked").toBool());

  QQuickItem* dropdown = item("dropdownChosen");
  auto* box = dropdown->findChild<QQuickItem*>(QStringLiteral("dropdown"));
  ASSERT_TRUE(box);
  QSignalSpy activated(dropdown, SIGNAL(activated(QVariant)));
  box->forceActiveFocus();
  QTest::keyClick(view_, Qt::Key_Up);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.first().at(0).toString(), "720p");
  dropdown->setProperty("value", "720p");
  EXPECT_EQ(box->property("currentIndex").toInt(), 0);
  dropdown->setProperty("value", "1080p");
  EXPECT_EQ(box->property("currentIndex").toInt(), 1) << "the drop-down follows its owner after a choice";
}

TEST_F(ControlsGallery, TappableRowReportsTapsUnlessDisabled) {
  struct Case {
    const char* row;
    int taps;
  };
  for (const Case& c : {Case{"tappableRow", 1}, Case{"rowDisabled", 0}}) {
    QQuickItem* row = item(c.row);
    QSignalSpy tapped(row, SIGNAL(tapped()));
    QTest::mouseClick(view_, Qt::LeftButton, {}, scenePoint(row, {row->width() / 2, row->height() / 2}));
    EXPECT_EQ(tapped.count(), c.taps) << c.row;
  }
}

TEST_F(ControlsGallery, ChoosingASegmentReportsItsValueUnlessDisabled) {
  struct Case {
    const char* row;
    int reports;
  };
  for (const Case& c : {Case{"choice", 1}, Case{"choiceDisabled", 0}}) {
    QQuickItem* segments = item(c.row)->findChild<QQuickItem*>(QStringLiteral("segments"));
    ASSERT_TRUE(segments) << c.row;
    QSignalSpy chosen(item(c.row), SIGNAL(chosen(QVariant)));
    QTest::mouseClick(view_, Qt::LeftButton, {}, scenePoint(segments, {segments->width() * 5 / 6, segments->height() / 2}));
    ASSERT_EQ(chosen.count(), c.reports) << c.row;
    if (c.reports) {
      EXPECT_EQ(chosen.first().at(0).toString(),
                item(c.row)->property("options").toList().at(2).toMap().value("value").toString());
    }
  }
}

TEST_F(ControlsGallery, GlassButtonReportsClicksAndShowsItsTooltipOnHover) {
  QQuickItem* button = item("selectedButton");
  QSignalSpy clicked(button, SIGNAL(clicked()));
  const QPoint middle = scenePoint(button, center("selectedButton"));
  QTest::mouseMove(view_, middle);
  QTest::mouseClick(view_, Qt::LeftButton, {}, middle);
  EXPECT_EQ(clicked.count(), 1);
  auto* tip = button->findChild<QObject*>(QStringLiteral("tooltip"));
  ASSERT_TRUE(tip);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 10000));
  EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Camera"));
}

// Drags a slider's thumb from its place to x (in the slider's coordinates), in small steps.
void drag(QQuickView* view, QQuickItem* slider, QQuickItem* thumb, qreal toX) {
  const QPointF from = thumb->mapToItem(slider, QPointF(thumb->width() / 2, thumb->height() / 2));
  QTest::mousePress(view, Qt::LeftButton, {}, slider->mapToScene(from).toPoint());
  for (int i = 1; i <= 20; ++i) {
    const QPointF p(from.x() + (toX - from.x()) * i / 20, from.y());
    QTest::mouseMove(view, slider->mapToScene(p).toPoint());
  }
  QTest::mouseRelease(view, Qt::LeftButton, {}, slider->mapToScene(QPointF(toX, from.y())).toPoint());
}

TEST_F(ControlsGallery, DraggedSliderReportsEveryValueAndKeepsItsOwnUntilTheValueChanges) {
  QQuickItem* row = item("sliderInRange");  // -1..1, given 0.25
  auto* slider = row->findChild<QQuickItem*>(QStringLiteral("slider"));
  auto* thumb = row->findChild<QQuickItem*>(QStringLiteral("thumb"));
  auto* text = row->findChild<QQuickItem*>(QStringLiteral("valueText"));
  QSignalSpy moved(row, SIGNAL(moved(double)));
  drag(view_, slider, thumb, slider->width() + 40);  // beyond the end
  ASSERT_GE(moved.count(), 5);
  for (qsizetype i = 1; i < moved.count(); ++i)
    EXPECT_GT(moved.at(i).at(0).toDouble(), moved.at(i - 1).at(0).toDouble());
  EXPECT_DOUBLE_EQ(moved.last().at(0).toDouble(), 1.0);
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("1.00"));  // its own value, kept
  row->setProperty("value", -0.5);
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("-0.50"));
  EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), -0.5);
}

TEST_F(ControlsGallery, DisabledSliderDoesNotMove) {
  QQuickItem* row = item("sliderDisabled");
  auto* slider = row->findChild<QQuickItem*>(QStringLiteral("slider"));
  auto* thumb = row->findChild<QQuickItem*>(QStringLiteral("thumb"));
  QSignalSpy moved(row, SIGNAL(moved(double)));
  drag(view_, slider, thumb, slider->width());
  EXPECT_EQ(moved.count(), 0);
  EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller picks a platform (the run under Xvfb picks xcb for OpenGL).
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
