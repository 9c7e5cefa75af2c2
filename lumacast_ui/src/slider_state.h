// SliderState: what a SliderRow shows while the value it is given and the user's drag disagree.
// The row shows the given value clamped into [from, to]; while the user drags it shows its own
// value and reports every change (moved); after the drag it keeps its own value until the given
// value changes. A given value that changes while no drag is going on replaces the own one at once.
// Keys move it as a drag does: the arrows by a step, Page Up/Down by a tenth of the range, Home and
// End to the ends. Main thread (QML).
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumacast {

class SliderState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)  // given from outside
  Q_PROPERTY(double from READ from WRITE setFrom NOTIFY changed)
  Q_PROPERTY(double to READ to WRITE setTo NOTIFY changed)
  Q_PROPERTY(int divisions READ divisions WRITE setDivisions NOTIFY changed)  // 0: continuous
  Q_PROPERTY(QString valueText READ valueText WRITE setValueText NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
  Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
  Q_PROPERTY(double shown READ shown NOTIFY changed)
  Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
  Q_PROPERTY(double stepSize READ stepSize NOTIFY changed)  // 0: continuous

 public:
  explicit SliderState(QObject* parent = nullptr);

  double value() const { return value_; }
  void setValue(double value);
  double from() const { return from_; }
  void setFrom(double from);
  double to() const { return to_; }
  void setTo(double to);
  int divisions() const { return divisions_; }
  void setDivisions(int divisions);
  QString valueText() const { return valueText_; }
  void setValueText(const QString& text);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool dragging() const { return dragging_; }

  double shown() const;
  // The given text, or the shown value with two decimals when none is given.
  QString shownText() const;
  double stepSize() const;

  Q_INVOKABLE void beginDrag();
  Q_INVOKABLE void dragTo(double value);
  Q_INVOKABLE void endDrag();
  // A key pressed on the slider (a Qt::Key); whether it moved or tried to move it. A step is one
  // division, or a hundredth of the range when continuous; a page is a tenth of the range (whole
  // steps, at least one).
  Q_INVOKABLE bool pressKey(int key);

 Q_SIGNALS:
  void changed();
  void moved(double value);

 private:
  double clamp(double v) const;

  double value_ = 0;
  double from_ = 0;
  double to_ = 1;
  int divisions_ = 0;
  QString valueText_;
  bool enabled_ = true;
  bool dragging_ = false;
  std::optional<double> own_;
};

}  // namespace lumacast
