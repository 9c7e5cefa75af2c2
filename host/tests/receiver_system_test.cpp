// The assembled receiver with headless Chromium phones, all inside a private network namespace:
// pictures reach the pipeline, four phones share it, a fifth is refused, phones leave and return.
#include <QImage>

#include <algorithm>

#include "receiver_harness.h"
#include "test_phone.h"

using namespace std::chrono_literals;
using tavio::app::PipelineStats;
using tavio::app::TavioNative;
using testsupport::await;
using testsupport::waitUntil;

namespace {

using receivertest::ReceiverHarness;
const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

class ReceiverSystemTest : public ReceiverHarness {};

TEST_F(ReceiverSystemTest, PhonePictureReachesThePipelineAndSnapshots) {
  phone("green");
  ASSERT_TRUE(waitUntil([&] { return controller()->phones().active() != nullptr; }, 30s));
  const auto slot = controller()->phones().active();
  EXPECT_EQ(slot->deviceId(), "green");
  ASSERT_TRUE(showing(slot));

  // The poll's statistics follow the source up to the camera's full size once the link ramps up.
  EXPECT_TRUE(waitUntil(
      [&] {
        const PipelineStats& stats = controller()->poll().stats();
        return stats.inFps() > 0 && stats.sourceWidth() == 1280 && stats.sourceHeight() == 720;
      },
      90s))
      << controller()->poll().stats().sourceWidth() << "x" << controller()->poll().stats().sourceHeight();
  EXPECT_TRUE(controller()->poll().stats().frameTap());
  EXPECT_TRUE(controller()->output().previewTextureId().has_value());

  // The fake camera's picture is dark green with a light-green wedge: green leads everywhere it
  // is not black, and the output has the configured size.
  const QString path = dir.filePath("shot.png");
  await(TavioNative::instance().snapshot(path));
  QImage shot(path);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(1280, 720));
  shot = shot.convertToFormat(QImage::Format_RGB32);
  double red = 0, green = 0, blue = 0;
  for (int y = 0; y < shot.height(); y += 8) {
    for (int x = 0; x < shot.width(); x += 8) {
      const QRgb pixel = shot.pixel(x, y);
      red += qRed(pixel);
      green += qGreen(pixel);
      blue += qBlue(pixel);
    }
  }
  EXPECT_GT(green, 1.5 * red);
  EXPECT_GT(green, 1.5 * blue);
  EXPECT_GT(green / ((shot.width() / 8) * (shot.height() / 8)), 40.0);
}

TEST_F(ReceiverSystemTest, FourPhonesFifthRefusedAndTheLowestSlotTakesOver) {
  // Small pictures, so that four decoders and four browsers fit on two cores.
  for (const char* device : {"p1", "p2", "p3", "p4"}) {
    phone(device, 320, 180);
    // One after the other, so slots follow the order of arrival.
    ASSERT_TRUE(waitUntil([&] { return slotOf(device) != nullptr; }, 30s)) << device;
  }
  ASSERT_EQ(controller()->phones().slots().size(), 4u);
  EXPECT_EQ(controller()->phones().active(), slotOf("p1"));
  for (const auto& slot : controller()->phones().slots()) {
    EXPECT_TRUE(waitUntil([&] { return slot->tapped(); }, 60s)) << slot->deviceId();
  }
  // Other phones' taps do not take the output away from the active phone.
  ASSERT_TRUE(showing(slotOf("p1")));
  testsupport::pump(2s);
  EXPECT_EQ(pipelineSource(), *slotOf("p1")->textureId());

  testsupport::TestPhone fifth;
  ASSERT_TRUE(fifth.open(controller()->phones().port()));
  const auto refusal = fifth.hello("p5", controller()->phones().pin().toStdString(), "Phone p5");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ((*refusal)["t"], "reject");
  EXPECT_EQ((*refusal)["reason"], "busy");

  // The active phone goes away: the lowest remaining slot becomes active and its picture is shown.
  phones.front()->kill();
  ASSERT_TRUE(waitUntil([&] { return slotOf("p1") == nullptr; }, 30s));
  EXPECT_EQ(controller()->phones().slots().size(), 3u);
  ASSERT_FALSE(controller()->phones().slots().empty());
  // The successor is chosen once the old slot has closed.
  ASSERT_TRUE(waitUntil([&] { return controller()->phones().active() != nullptr; }, 30s));
  EXPECT_EQ(controller()->phones().active(), controller()->phones().slots().front());
  EXPECT_LT(controller()->phones().active()->slot(), controller()->phones().slots().back()->slot());
  EXPECT_TRUE(showing(controller()->phones().active()));
}

TEST_F(ReceiverSystemTest, ReconnectingPhoneReplacesItsSlotAndStaysActive) {
  phone("a", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("a") != nullptr; }, 30s));
  phone("b", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("b") != nullptr; }, 30s));
  const auto old = slotOf("a");
  ASSERT_EQ(controller()->phones().active(), old);
  ASSERT_TRUE(showing(old));

  // The same phone comes again (a new page with the same device id) while its old slot exists.
  phone("a", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("a") != nullptr && slotOf("a") != old; }, 30s));
  EXPECT_EQ(controller()->phones().slots().size(), 2u);
  EXPECT_TRUE(waitUntil([&] { return controller()->phones().active() == slotOf("a"); }, 30s));
  EXPECT_TRUE(showing(slotOf("a")));
}

TEST_F(ReceiverSystemTest, FrozenPhoneIsReplacedByItsNextSessionAtOnce) {
  phone("a", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("a") != nullptr; }, 30s));
  const auto old = slotOf("a");
  ASSERT_TRUE(showing(old));

  // The phone freezes with its connections open; the same phone comes back from another browser
  // at once, long before the frozen session would time out.
  phones.back()->freeze();
  phone("a", 320, 180);
  ASSERT_TRUE(waitUntil([&] { return slotOf("a") != nullptr && slotOf("a") != old; }, 30s));
  EXPECT_EQ(controller()->phones().slots().size(), 1u);
  EXPECT_TRUE(waitUntil([&] { return controller()->phones().active() == slotOf("a"); }, 30s));
  EXPECT_TRUE(showing(slotOf("a")));
}

}  // namespace
