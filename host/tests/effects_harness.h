// The assembled receiver (ReceiverHarness) with one Chromium phone whose camera plays a picture
// the test made, for tests of the background effects: the output settings are changed through
// the controller and the result is read from its snapshots. Main thread.
#pragma once

#include <QPainter>

#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "picture_regions.h"
#include "portrait_scenes.h"
#include "receiver_harness.h"

namespace receivertest {

class EffectsHarness : public ReceiverHarness {
 protected:
  // A phone whose camera plays the picture; returns once the pipeline shows its frames, at the
  // camera's full size when the link ramps up to it in time (smaller frames are scaled up).
  void showPicture(const QImage& picture) {
    ASSERT_FALSE(picture.isNull());
    const QString video = dir.filePath(QStringLiteral("camera.y4m"));
    ASSERT_TRUE(writeY4m(picture, video));
    ChromiumPhoneOptions options;
    options.deviceId = "portrait";
    options.videoFile = video.toStdString();
    phone(std::move(options));
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller()->phones().active() != nullptr; }, 60s));
    ASSERT_TRUE(showing(controller()->phones().active(), 90s));
    testsupport::waitUntil([&] { return controller()->poll().stats().sourceWidth() == picture.width(); }, 120s);
  }

  // The requested output settings with the change, applied through the controller.
  void configure(const std::function<void(tavio::app::OutputSettings&)>& change) {
    tavio::app::OutputSettings settings = controller()->output().requested();
    change(settings);
    testsupport::await(controller()->output().update(std::move(settings)));
  }

  // Snapshots until the check accepts one or the limit passes, and the check's verdict on the
  // last: a change shows a few frames after it is applied, auto-framing moves a little each frame.
  ::testing::AssertionResult snapshotUntil(const std::function<::testing::AssertionResult(const QImage&)>& check,
                                           std::chrono::milliseconds limit = 90s) {
    ::testing::AssertionResult verdict = ::testing::AssertionFailure() << "no snapshot was taken";
    testsupport::waitUntil(
        [&] {
          const QImage shot = snapshot();
          verdict = shot.isNull() ? ::testing::AssertionFailure() << "the snapshot failed"
                                  : check(shot.convertToFormat(QImage::Format_RGB32));
          if (!verdict) testsupport::pump(500ms);
          return static_cast<bool>(verdict);
        },
        limit);
    return verdict;
  }

  // Whether the shot shows what the expected picture shows in each region: mean difference per
  // channel below the tolerance.
  static ::testing::AssertionResult regionsMatch(const QImage& shot, const QImage& expected,
                                                 const std::vector<std::pair<const char*, QRect>>& regions,
                                                 double tolerance) {
    if (shot.size() != expected.size()) {
      return ::testing::AssertionFailure() << "snapshot " << shot.width() << "x" << shot.height();
    }
    bool all = true;
    std::ostringstream report;
    for (const auto& [name, region] : regions) {
      const double difference = meanDifference(shot, expected, region);
      all = all && difference < tolerance;
      report << name << " differs by " << difference << " (tolerance " << tolerance << "); ";
    }
    return (all ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << report.str();
  }

  // A picture of the given size filled with one colour.
  static QImage plain(const QSize& size, const QColor& colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
  }

  // Vertical stripes of two colours, 80 pixels wide.
  static QImage stripes(const QSize& size, const QColor& first, const QColor& second) {
    QImage picture = plain(size, first);
    QPainter painter(&picture);
    for (int x = 80; x < size.width(); x += 160) painter.fillRect(x, 0, 80, size.height(), second);
    return picture;
  }
};

}  // namespace receivertest
