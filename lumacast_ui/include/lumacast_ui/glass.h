// Glass: whether glass surfaces are drawn frosted or opaque, for the whole process. QML reads it
// as the singleton TavioGlass; C++ reaches the same object through Glass::instance().
// Main thread only.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace lumacast {

class Glass : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TavioGlass)
  QML_SINGLETON
  Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY changed)
  Q_PROPERTY(bool highContrast READ highContrast NOTIFY changed)
  Q_PROPERTY(bool opaque READ opaque NOTIFY changed)

 public:
  static Glass* instance();
  static Glass* create(QQmlEngine*, QJSEngine*);

  // The rule: opaque surfaces when transparency is reduced or the system asks for high contrast.
  static bool opaqueFor(bool reduceTransparency, bool highContrast) { return reduceTransparency || highContrast; }

  // What Linux offers to ask for high contrast: GNOME's accessibility setting
  // (org.gnome.desktop.a11y.interface high-contrast) and a GTK_THEME naming a high-contrast theme.
  // Read once, when the process first asks.
  static bool systemAsksForHighContrast();

  bool reduceTransparency() const { return reduceTransparency_; }
  void setReduceTransparency(bool on);
  bool highContrast() const { return highContrast_; }
  bool opaque() const { return opaqueFor(reduceTransparency_, highContrast_); }

 Q_SIGNALS:
  void changed();

 private:
  Glass();

  bool reduceTransparency_ = false;
  bool highContrast_;
};

}  // namespace lumacast
