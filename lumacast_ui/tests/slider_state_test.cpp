/*
 * Drives SliderState directly, without QML or a window, and checks which value it shows and which
 * values it reports through moved. Two values compete: the given one, set by the owner with
 * setValue, and the slider's own, made by dragTo or pressKey. The own value wins during a drag and
 * after it, until a different given value arrives. A QSignalSpy records the reports, so the tests
 * can also tell when nothing was sent.
 */
#include "slider_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

using lumacast::SliderState;

// Range 0..1 unless a test says otherwise; given value 0.5.
struct Slider {
  // Must stay declared before moves: members are initialised in declaration order, and the spy
  // connects to state.
  SliderState state;
  QSignalSpy moves{&state, &SliderState::moved};
  Slider() { state.setValue(0.5); }
  std::vector<double> reported() const {
    std::vector<double> out;
    for (const auto& args : moves) out.push_back(args.at(0).toDouble());
    return out;
  }
};

TEST(SliderState, ShowsTheGivenValueClampedIntoItsRange) {
  struct Case {
    double from, to, value, shown;
    const char* text;
  };
  // Out of range values land on the nearer end: 1.7 in 0..1 shows 1, and 0 in 0.5..2 shows 0.5.
  // The text has two decimals.
  const Case cases[] = {
      {0, 1, 0.25, 0.25, "0.25"}, {0, 1, 1.7, 1, "1.00"},     {0, 1, -3, 0, "0.00"},
      {-1, 1, -0.5, -0.5, "-0.50"}, {2, 8, 9, 8, "8.00"},    {0.5, 2, 0, 0.5, "0.50"},
  };
  for (const Case& c : cases) {
    SliderState s;
    s.setFrom(c.from);
    s.setTo(c.to);
    s.setValue(c.value);
    EXPECT_DOUBLE_EQ(s.shown(), c.shown) << c.value;
    EXPECT_EQ(s.shownText(), QString::fromLatin1(c.text)) << c.value;
  }
}

TEST(SliderState, GivenValueTextReplacesTheNumber) {
  SliderState s;
  s.setValue(0.5);
  s.setValueText(QStringLiteral("50 %"));
  EXPECT_EQ(s.shownText(), QStringLiteral("50 %"));
}

TEST(SliderState, DraggingShowsAndReportsEveryOwnValueClamped) {
  Slider s;
  s.state.beginDrag();
  // Five calls give four reports: the repeated 0.7 is dropped, 1.4 becomes 1.0 and -2.0 becomes
  // 0.0.
  for (double v : {0.6, 0.7, 0.7, 1.4, -2.0}) s.state.dragTo(v);
  EXPECT_TRUE(s.state.dragging());
  EXPECT_DOUBLE_EQ(s.state.shown(), 0);
  EXPECT_EQ(s.reported(), (std::vector<double>{0.6, 0.7, 1.0, 0.0}));
}

TEST(SliderState, KeysMoveByAStepAPageOrToTheEnds) {
  struct Case {
    double from, to;
    int divisions;
    double value;
    int key;
    double reported;
  };
  // Without divisions an arrow moves a hundredth of the range and a page a tenth: 3.6 and 36 over
  // -180..180. With divisions an arrow moves one of them, and a page a tenth but at least one:
  // 0..8 in 4 pages by 2, 0..100 in 40 by 10.
  const Case cases[] = {
      {0, 1, 0, 0.5, Qt::Key_Right, 0.51},     {0, 1, 0, 0.5, Qt::Key_Up, 0.51},
      {0, 1, 0, 0.5, Qt::Key_Left, 0.49},      {0, 1, 0, 0.5, Qt::Key_Down, 0.49},
      {0, 1, 0, 0.5, Qt::Key_PageUp, 0.6},     {0, 1, 0, 0.5, Qt::Key_PageDown, 0.4},
      {-180, 180, 0, 0, Qt::Key_PageUp, 36},   {-180, 180, 0, 0, Qt::Key_Left, -3.6},
      {1, 4, 0, 1, Qt::Key_Down, 1},           {1, 4, 0, 1, Qt::Key_End, 4},
      {1, 4, 0, 3, Qt::Key_Home, 1},           {0, 1, 0, 0.98, Qt::Key_PageUp, 1},
      {0, 8, 4, 4, Qt::Key_Right, 6},          {0, 8, 4, 4, Qt::Key_PageDown, 2},
      {0, 100, 40, 50, Qt::Key_PageUp, 60},    {0, 100, 40, 50, Qt::Key_Up, 52.5},
  };
  for (const Case& c : cases) {
    SliderState s;
    // Connected before the setters run, so the single report expected below also proves that they
    // send none.
    QSignalSpy moves{&s, &SliderState::moved};
    s.setFrom(c.from);
    s.setTo(c.to);
    s.setDivisions(c.divisions);
    s.setValue(c.value);
    EXPECT_TRUE(s.pressKey(c.key)) << c.key;
    // Pressed at an end towards it, the end is reported again, as a drag there does.
    ASSERT_EQ(moves.count(), 1) << c.from << " " << c.key;
    EXPECT_NEAR(moves.at(0).at(0).toDouble(), c.reported, 1e-9) << c.from << " " << c.key;
    EXPECT_NEAR(s.shown(), c.reported, 1e-9);
  }
  // Keys the slider has no use for return false.
  SliderState s;
  EXPECT_FALSE(s.pressKey(Qt::Key_Space));
  EXPECT_FALSE(s.pressKey(Qt::Key_Tab));
}

TEST(SliderState, GivenValueChangingDuringADragDoesNotMoveTheThumb) {
  Slider s;
  s.state.beginDrag();
  s.state.dragTo(0.2);
  s.state.setValue(0.9);
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.2);
}

TEST(SliderState, KeepsItsOwnValueAfterTheDragUntilTheGivenValueChanges) {
  Slider s;
  s.state.beginDrag();
  s.state.dragTo(0.2);
  s.state.setValue(0.9);  // arrives during the drag
  // Ending the drag does not bring in the 0.9 that came meanwhile.
  s.state.endDrag();
  EXPECT_FALSE(s.state.dragging());
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.2);
  s.state.setValue(0.9);  // the same value again is no change
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.2);
  s.state.setValue(0.4);
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.4);
}

TEST(SliderState, GivenValueChangingWithoutADragReplacesTheOwnOneAtOnce) {
  Slider s;
  s.state.dragTo(0.8);  // a key press moves without a drag
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.8);
  s.state.setValue(0.1);
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.1);
}

TEST(SliderState, DisabledSliderDoesNotMove) {
  Slider s;
  s.state.setEnabled(false);
  // Both calls are needed, as dragTo also works without beginDrag when enabled.
  s.state.beginDrag();
  s.state.dragTo(0.9);
  EXPECT_FALSE(s.state.dragging());
  EXPECT_DOUBLE_EQ(s.state.shown(), 0.5);
  EXPECT_TRUE(s.reported().empty());
}

TEST(SliderState, DivisionsGiveTheStep) {
  struct Case {
    double from, to;
    int divisions;
    double step;
  };
  // The step is the range over the divisions: 100..200 in 10 gives 10. Zero divisions give 0, not
  // a division by zero.
  for (const Case& c : {Case{0, 2, 4, 0.5}, Case{-1, 1, 0, 0}, Case{100, 200, 10, 10}}) {
    SliderState s;
    s.setFrom(c.from);
    s.setTo(c.to);
    s.setDivisions(c.divisions);
    EXPECT_DOUBLE_EQ(s.stepSize(), c.step);
  }
}

}  // namespace
