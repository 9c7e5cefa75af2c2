/*
 * Defines the look's colours and fonts and hands them to Qt. buildTavioTheme fills a Theme for
 * either brightness, using typeStyle for the fonts and paletteOf to spread the colours over Qt's
 * palette roles. applyTavioTheme builds the dark variant and passes on its control style, palette
 * and body font; the other tokens stay in the Theme value.
 */
#include "lumacast_ui/theme.h"

#include <QGuiApplication>
#include <QQuickStyle>

namespace lumacast {
namespace {

// Works on its own copy, so the colour passed in keeps its alpha. The range is 0 to 1: 0.6 is
// stored as about 153 of 255.
QColor withAlpha(QColor c, qreal alpha) {
  c.setAlphaF(alpha);
  return c;
}

// Size and weight in logical pixels; the fallback list is the same for every style.
QFont typeStyle(int pixelSize, QFont::Weight weight) {
  QFont f;
  f.setFamilies({"Inter", "Segoe UI Variable Text", "Segoe UI", "Roboto", "Helvetica Neue"});
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

// Reads the finished colours of the theme, so it must run after they are assigned.
QPalette paletteOf(const Theme& t) {
  QPalette p;
  const QColor raised = t.dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xE5, 0xE5, 0xEA);
  p.setColor(QPalette::Window, t.windowBackground);
  p.setColor(QPalette::WindowText, t.text);
  p.setColor(QPalette::Base, t.card);
  p.setColor(QPalette::AlternateBase, raised);
  p.setColor(QPalette::Text, t.text);
  p.setColor(QPalette::Button, raised);
  p.setColor(QPalette::ButtonText, t.text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, t.accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, t.accent);
  p.setColor(QPalette::ToolTipBase, t.tooltipBackground);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::PlaceholderText, t.secondaryText);
  // The factor is a percentage of brightness: in the dark theme the strongest channel of raised,
  // 46, becomes about 60 at 130.
  p.setColor(QPalette::Light, raised.lighter(130));
  p.setColor(QPalette::Midlight, raised.lighter(115));
  p.setColor(QPalette::Mid, t.separator);
  p.setColor(QPalette::Dark, t.dark ? QColor(Qt::black) : QColor(0xC7, 0xC7, 0xCC));
  p.setColor(QPalette::Shadow, Qt::black);
  // The calls above name no colour group and so set all groups at once. The disabled colours have
  // to come after them, or they would be overwritten with the normal text colour.
  p.setColor(QPalette::Disabled, QPalette::WindowText, t.secondaryText);
  p.setColor(QPalette::Disabled, QPalette::Text, t.secondaryText);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, t.secondaryText);
  return p;
}

}  // namespace

Theme buildTavioTheme(bool dark) {
  Theme t;
  t.dark = dark;
  t.accent = QColor(0x0A, 0x84, 0xFF);
  t.danger = QColor(0xFF, 0x45, 0x3A);
  t.good = QColor(0x30, 0xD1, 0x58);
  t.warning = QColor(0xFF, 0xD6, 0x0A);
  t.text = dark ? QColor(Qt::white) : QColor(Qt::black);
  t.secondaryText = withAlpha(dark ? QColor(0xEB, 0xEB, 0xF5) : QColor(0x3C, 0x3C, 0x43), 0.6);
  t.card = dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);
  t.separator = withAlpha(dark ? QColor(Qt::white) : QColor(Qt::black), 0.12);
  t.windowBackground = dark ? QColor(Qt::black) : QColor(0xF2, 0xF2, 0xF7);
  t.tooltipBackground = dark ? QColor(0x2C, 0x2C, 0x2E) : withAlpha(QColor(0x30, 0x30, 0x30), 0.94);
  t.textFieldFill = dark ? QColor(0x2C, 0x2C, 0x2E) : withAlpha(QColor(0x76, 0x76, 0x80), 0.08);
  t.glassTint = dark ? withAlpha(QColor(0x20, 0x20, 0x24), 0.2) : withAlpha(QColor(Qt::white), 0.33);
  t.panelBackdrop = withAlpha(dark ? QColor(Qt::black) : QColor(Qt::white), 0.72);
  t.controlFill = withAlpha(dark ? QColor(Qt::white) : QColor(Qt::black), dark ? 0.16 : 0.1);
  t.selectedSegment = dark ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white);
  t.glassButtonFill = withAlpha(dark ? QColor(Qt::white) : QColor(Qt::black), 0.06);
  t.glassButtonHighlight = withAlpha(dark ? QColor(Qt::white) : QColor(Qt::black), 0.14);
  t.gradient0 = dark ? QColor(0x0B, 0x0F, 0x17) : QColor(0xEF, 0xF3, 0xFA);
  t.gradient1 = dark ? QColor(0x14, 0x1B, 0x26) : QColor(0xF7, 0xF4, 0xF0);
  t.gradient2 = dark ? QColor(0x0E, 0x11, 0x17) : QColor(0xEE, 0xF1, 0xF6);

  t.largeTitle = typeStyle(26, QFont::Bold);
  t.title2 = typeStyle(17, QFont::DemiBold);
  t.headline = typeStyle(13, QFont::Bold);
  t.body = typeStyle(13, QFont::Normal);
  t.subhead = typeStyle(12, QFont::Normal);
  t.footnote = typeStyle(11, QFont::Normal);
  t.buttonLabel = typeStyle(12, QFont::DemiBold);
  t.mono = t.body;

  t.quickControlsStyle = QStringLiteral("Basic");
  // Last on purpose: a colour assigned after this call would be missing from the palette.
  t.palette = paletteOf(t);
  return t;
}

void applyTavioTheme(QGuiApplication& app) {
  const Theme t = buildTavioTheme(true);
  // Quick Controls settles its style when its QML is first loaded, so a later call would have no
  // effect.
  QQuickStyle::setStyle(t.quickControlsStyle);
  app.setPalette(t.palette);
  app.setFont(t.body);
}

}  // namespace lumacast
