/*
 * Holds two positions, the given one in value_ and the user's in own_, and shown() prefers own_
 * when set. Pointer moves and keys both end in dragTo, which stores own_ and emits changed, then
 * moved. Setters ignore an equal value, so changed marks a real difference.
 */
#include "slider_state.h"

#include <algorithm>
#include <cmath>

namespace lumacast {

SliderState::SliderState(QObject* parent) : QObject(parent) {}

void SliderState::setValue(double value) {
  if (value == value_) return;
  value_ = value;
  // During a drag own_ stays, so a value given back in answer to moved cannot shift the thumb.
  if (!dragging_) own_.reset();
  Q_EMIT changed();
}

void SliderState::setFrom(double from) {
  if (from == from_) return;
  from_ = from;
  Q_EMIT changed();
}

void SliderState::setTo(double to) {
  if (to == to_) return;
  to_ = to;
  Q_EMIT changed();
}

void SliderState::setDivisions(int divisions) {
  if (divisions == divisions_) return;
  divisions_ = divisions;
  Q_EMIT changed();
}

void SliderState::setValueText(const QString& text) {
  if (text == valueText_) return;
  valueText_ = text;
  Q_EMIT changed();
}

void SliderState::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Q_EMIT changed();
}

// Ordering the ends first matters: std::clamp is undefined when the low bound exceeds the high
// one.
double SliderState::clamp(double v) const { return std::clamp(v, std::min(from_, to_), std::max(from_, to_)); }

double SliderState::shown() const { return clamp(own_.value_or(value_)); }

QString SliderState::shownText() const {
  return valueText_.isEmpty() ? QString::number(shown(), 'f', 2) : valueText_;
}

double SliderState::stepSize() const { return divisions_ > 0 ? (to_ - from_) / divisions_ : 0; }

void SliderState::beginDrag() {
  if (!enabled_ || dragging_) return;
  dragging_ = true;
  Q_EMIT changed();
}

void SliderState::dragTo(double value) {
  if (!enabled_) return;
  const double v = clamp(value);
  // An empty own_ equals no number, so the first move is reported even if it lands on value_.
  if (own_ == v) return;
  own_ = v;
  Q_EMIT changed();
  Q_EMIT moved(v);
}

bool SliderState::pressKey(int key) {
  const double low = std::min(from_, to_), high = std::max(from_, to_);
  const double step = divisions_ > 0 ? (high - low) / divisions_ : (high - low) / 100;
  // With 25 divisions over 0 to 100, step is 4 and 2.5 rounds to 3, giving 12; 4 divisions give
  // one step.
  const double page = divisions_ > 0 ? std::max(1.0, std::round(divisions_ / 10.0)) * step : (high - low) / 10;
  switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up: dragTo(shown() + step); return true;
    case Qt::Key_Left:
    case Qt::Key_Down: dragTo(shown() - step); return true;
    case Qt::Key_PageUp: dragTo(shown() + page); return true;
    case Qt::Key_PageDown: dragTo(shown() - page); return true;
    case Qt::Key_Home: dragTo(low); return true;
    case Qt::Key_End: dragTo(high); return true;
    default: return false;
  }
}

// Works while disabled too, so a drag cut short by setEnabled(false) can still finish.
void SliderState::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  Q_EMIT changed();
}

}  // namespace lumacast
