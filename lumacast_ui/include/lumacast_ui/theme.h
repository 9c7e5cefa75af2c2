// The app's look: colour tokens, type styles, the Qt Quick Controls style and palette
// (buildTavioTheme), and applyTavioTheme, which puts the dark theme in force for the process.
// Main thread only; applyTavioTheme runs before the first QML engine loads anything.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QGuiApplication;

namespace lumacast {

struct Theme {
  bool dark = true;

  // Colours that carry meaning, the same in both brightnesses.
  QColor accent;
  QColor danger;
  QColor good;
  QColor warning;

  QColor text;
  QColor secondaryText;
  QColor card;
  QColor separator;
  QColor windowBackground;
  QColor tooltipBackground;    // tooltips and message bars
  QColor textFieldFill;
  QColor glassTint;            // laid over the blurred backdrop of glass surfaces
  QColor panelBackdrop;        // behind the side panel
  QColor controlFill;          // switch track when off, slider track beyond the thumb
  QColor selectedSegment;      // the chosen segment of a segmented control
  QColor glassButtonFill;      // a glass button at rest; brighter when hovered or selected
  QColor glassButtonHighlight;
  QColor gradient0, gradient1, gradient2;  // the page background, top-left to bottom-right

  qreal cardRadius = 12;
  qreal tooltipRadius = 8;
  qreal messageBarRadius = 14;
  qreal textFieldRadius = 12;
  // A disabled control, with its texts and icons, is drawn at this opacity: dimmed, still legible.
  qreal disabledOpacity = 0.4;
  int tooltipDelay = 500;      // ms the pointer rests before a tooltip shows
  int themeAnimation = 200;    // ms

  // Type styles. Each carries the whole fallback list; Qt picks the first installed family.
  QFont largeTitle;
  QFont title2;
  QFont headline;
  QFont body;
  QFont subhead;
  QFont footnote;
  QFont buttonLabel;           // subhead, semibold
  // Qt 6.4 cannot ask for tabular figures (QFont::setFeature arrives in 6.6): mono is body as is.
  QFont mono;

  QString quickControlsStyle;  // "Basic": every control is drawn by this package's own delegates
  QPalette palette;
};

Theme buildTavioTheme(bool dark);

// Puts the dark theme in force: the Quick Controls style, the application palette and font.
void applyTavioTheme(QGuiApplication& app);

}  // namespace lumacast
