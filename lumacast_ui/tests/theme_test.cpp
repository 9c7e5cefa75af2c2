/*
 * Checks the theme values for the dark and the light look against literal colours, sizes and
 * weights. Most tests build a complete Theme with buildTavioTheme and compare its fields and its
 * QPalette; the last one works on ThemeTokens directly and switches the same object from dark to
 * light. An intended design change therefore has to be made here as well.
 */
#include "lumacast_ui/theme.h"

#include "theme_tokens.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

using lumacast::buildTavioTheme;

TEST(Theme, ColoursThatCarryMeaningAreTheSameInBothBrightnesses) {
  for (bool dark : {true, false}) {
    const lumacast::Theme t = buildTavioTheme(dark);
    EXPECT_EQ(t.accent, QColor("#0A84FF"));
    EXPECT_EQ(t.danger, QColor("#FF453A"));
    EXPECT_EQ(t.good, QColor("#30D158"));
    EXPECT_EQ(t.warning, QColor("#FFD60A"));
    // The palette must carry the same accent as the theme field, or controls that draw from
    // QPalette would select in another colour.
    EXPECT_EQ(t.palette.color(QPalette::Highlight), t.accent);
    EXPECT_EQ(t.quickControlsStyle, QStringLiteral("Basic"));
    EXPECT_EQ(t.tooltipDelay, 500);
  }
}

TEST(Theme, BrightnessDecidesSurfacesText) {
  struct Case {
    bool dark;
    // secondary and separator are translucent, written as AARRGGBB: 0x99 is 153/255, or 60%
    // opaque, and 0x1F is 31/255, about 12%.
    QColor card, text, window, secondary, separator, gradient0, gradient1, gradient2;
  };
  const Case cases[] = {
      {true, QColor("#1C1C1E"), Qt::white, Qt::black, QColor::fromRgba(0x99EBEBF5), QColor::fromRgba(0x1FFFFFFF),
       QColor("#0B0F17"), QColor("#141B26"), QColor("#0E1117")},
      {false, Qt::white, Qt::black, QColor("#F2F2F7"), QColor::fromRgba(0x993C3C43), QColor::fromRgba(0x1F000000),
       QColor("#EFF3FA"), QColor("#F7F4F0"), QColor("#EEF1F6")},
  };
  for (const Case& c : cases) {
    const lumacast::Theme t = buildTavioTheme(c.dark);
    EXPECT_EQ(t.card, c.card);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.windowBackground, c.window);
    // Compared as packed 8-bit values with alpha, since QColor's own comparison also sees
    // differences in its finer 16-bit channels.
    EXPECT_EQ(t.secondaryText.rgba(), c.secondary.rgba());
    EXPECT_EQ(t.separator.rgba(), c.separator.rgba());
    EXPECT_EQ(t.gradient0, c.gradient0);
    EXPECT_EQ(t.gradient1, c.gradient1);
    EXPECT_EQ(t.gradient2, c.gradient2);
    EXPECT_EQ(t.palette.color(QPalette::WindowText), c.text);
    EXPECT_EQ(t.palette.color(QPalette::Window), c.window);
  }
}

TEST(Theme, TypeStylesHaveTheDesktopSizesAndWeightsInInterFirst) {
  const lumacast::Theme t = buildTavioTheme(true);
  struct Case {
    // A reference into t, which therefore has to outlive the table of cases.
    const QFont& font;
    int size;
    QFont::Weight weight;
  };
  const Case cases[] = {{t.largeTitle, 26, QFont::Bold}, {t.title2, 17, QFont::DemiBold}, {t.headline, 13, QFont::Bold},
                        {t.body, 13, QFont::Normal},     {t.subhead, 12, QFont::Normal},  {t.footnote, 11, QFont::Normal}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.font.pixelSize(), c.size);
    EXPECT_EQ(c.font.weight(), c.weight);
    EXPECT_EQ(c.font.families().value(0), QStringLiteral("Inter"));
    EXPECT_EQ(c.font.families().size(), 5);
  }
}

// QFontInfo reports the family that was really matched, while QFont only repeats the one
// requested. This fails on a machine without Inter, where a fallback family would be used.
TEST(Theme, InterIsInstalledAndChosen) {
  const lumacast::Theme t = buildTavioTheme(true);
  for (const QFont* f : {&t.body, &t.title2, &t.footnote}) EXPECT_EQ(QFontInfo(*f).family(), QStringLiteral("Inter"));
}

TEST(Theme, GlassForegroundFollowsSelectionAndDanger) {
  lumacast::ThemeTokens tokens;
  struct Case {
    bool selected, danger;
    QColor colour;
  };
  // Danger matters only together with selection: an unselected dangerous button stays white on
  // dark.
  for (const Case& c : {Case{true, false, tokens.accent}, Case{true, true, tokens.danger},
                        Case{false, false, Qt::white}, Case{false, true, Qt::white}}) {
    EXPECT_EQ(tokens.glassForeground(c.selected, c.danger), c.colour) << c.selected << c.danger;
  }
  // The cases above rely on new tokens starting out dark. After the switch the unselected
  // foreground turns black, and card changes along with it.
  tokens.setDark(false);
  EXPECT_EQ(tokens.glassForeground(false, false), QColor(Qt::black));
  EXPECT_EQ(tokens.card, QColor(Qt::white));
}

}  // namespace
