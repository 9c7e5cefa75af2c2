// ThemeTokens: one theme (light or dark) as QML properties; TavioTheme.qml is the dark one.
// Main thread (QML).
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "lumacast_ui/theme.h"

namespace lumacast {

// Exposes the fields inherited from Theme to QML as properties that can be read and written. Apart
// from dark, which has its own getter and setter, they are bound with MEMBER, so moc generates the
// write: it stores a differing value in the Theme field and emits changed(). C++ code can pass the
// same object wherever a Theme is read. messageBarBackground has no field of its own: it reads and
// writes tooltipBackground, so setting either changes both. QObject has to stay the first base
// class, since moc requires it.
class ThemeTokens : public QObject, public Theme {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool dark READ isDark WRITE setDark NOTIFY changed)
  Q_PROPERTY(QColor accent MEMBER accent NOTIFY changed)
  Q_PROPERTY(QColor danger MEMBER danger NOTIFY changed)
  Q_PROPERTY(QColor good MEMBER good NOTIFY changed)
  Q_PROPERTY(QColor warning MEMBER warning NOTIFY changed)
  Q_PROPERTY(QColor text MEMBER text NOTIFY changed)
  Q_PROPERTY(QColor secondaryText MEMBER secondaryText NOTIFY changed)
  Q_PROPERTY(QColor card MEMBER card NOTIFY changed)
  Q_PROPERTY(QColor separator MEMBER separator NOTIFY changed)
  Q_PROPERTY(QColor windowBackground MEMBER windowBackground NOTIFY changed)
  Q_PROPERTY(QColor tooltipBackground MEMBER tooltipBackground NOTIFY changed)
  Q_PROPERTY(QColor messageBarBackground MEMBER tooltipBackground NOTIFY changed)
  Q_PROPERTY(QColor textFieldFill MEMBER textFieldFill NOTIFY changed)
  Q_PROPERTY(QColor glassTint MEMBER glassTint NOTIFY changed)
  Q_PROPERTY(QColor panelBackdrop MEMBER panelBackdrop NOTIFY changed)
  Q_PROPERTY(QColor controlFill MEMBER controlFill NOTIFY changed)
  Q_PROPERTY(QColor selectedSegment MEMBER selectedSegment NOTIFY changed)
  Q_PROPERTY(QColor glassButtonFill MEMBER glassButtonFill NOTIFY changed)
  Q_PROPERTY(QColor glassButtonHighlight MEMBER glassButtonHighlight NOTIFY changed)
  Q_PROPERTY(QColor gradient0 MEMBER gradient0 NOTIFY changed)
  Q_PROPERTY(QColor gradient1 MEMBER gradient1 NOTIFY changed)
  Q_PROPERTY(QColor gradient2 MEMBER gradient2 NOTIFY changed)
  Q_PROPERTY(qreal cardRadius MEMBER cardRadius NOTIFY changed)
  Q_PROPERTY(qreal tooltipRadius MEMBER tooltipRadius NOTIFY changed)
  Q_PROPERTY(qreal messageBarRadius MEMBER messageBarRadius NOTIFY changed)
  Q_PROPERTY(qreal textFieldRadius MEMBER textFieldRadius NOTIFY changed)
  Q_PROPERTY(qreal disabledOpacity MEMBER disabledOpacity NOTIFY changed)
  Q_PROPERTY(int tooltipDelay MEMBER tooltipDelay NOTIFY changed)
  Q_PROPERTY(int themeAnimation MEMBER themeAnimation NOTIFY changed)
  Q_PROPERTY(QFont largeTitle MEMBER largeTitle NOTIFY changed)
  Q_PROPERTY(QFont title2 MEMBER title2 NOTIFY changed)
  Q_PROPERTY(QFont headline MEMBER headline NOTIFY changed)
  Q_PROPERTY(QFont body MEMBER body NOTIFY changed)
  Q_PROPERTY(QFont subhead MEMBER subhead NOTIFY changed)
  Q_PROPERTY(QFont footnote MEMBER footnote NOTIFY changed)
  Q_PROPERTY(QFont buttonLabel MEMBER buttonLabel NOTIFY changed)
  Q_PROPERTY(QFont mono MEMBER mono NOTIFY changed)

 public:
  // The parent has to stay optional: QML_ELEMENT makes the type creatable from QML, which needs a
  // constructor callable without arguments.
  explicit ThemeTokens(QObject* parent = nullptr);

  bool isDark() const { return dark; }
  // Runs when QML assigns dark. Unlike for MEMBER properties, moc adds no notification around a
  // WRITE function, so bindings follow only if the setter itself emits changed().
  void setDark(bool value);

  // A glass button's icon and label colour: selected buttons in accent, or danger red when they
  // stand for something destructive; the others in the text colour.
  Q_INVOKABLE QColor glassForeground(bool selected, bool danger) const;

 Q_SIGNALS:
  // Shared by all the properties, so a binding that reads one token is evaluated again when
  // another changes. Assigning an inherited field directly from C++ does not emit it.
  void changed();
};

}  // namespace lumacast
