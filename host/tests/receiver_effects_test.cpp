// The assembled receiver with the selfie segmentation models beside it and a headless Chromium
// phone whose camera shows scikit-image's astronaut photo: background blur, replace and colour
// change the wall and keep the person, and auto-framing closes in on her, as the controller's
// snapshots decode.
#include "effects_harness.h"

using namespace std::chrono_literals;
using tavio::app::BackgroundMode;
using tavio::app::OutputSettings;
using testsupport::await;

namespace {

using receivertest::countPixels;
using receivertest::detail;
using receivertest::EffectsHarness;
using receivertest::Scene;
namespace photo = receivertest::photo;

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

// Video coding and the soft edge of the person mask keep a region from matching exactly; a changed
// background differs by 60 or more from the photo's wall and shuttle.
constexpr double kSame = 20;

class ReceiverEffectsTest : public EffectsHarness {
 protected:
  void SetUp() override {
    EffectsHarness::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(scene.picture.isNull());
    ASSERT_NO_FATAL_FAILURE(showPicture(scene.picture));
    // The phone's picture arrives as it is before any effect.
    auto regions = personRegions();
    for (const auto& region : backgroundRegions()) regions.push_back(region);
    ASSERT_TRUE(snapshotUntil([&](const QImage& shot) { return regionsMatch(shot, scene.picture, regions, kSame); }));
  }

  std::vector<std::pair<const char*, QRect>> personRegions() const {
    return {{"face", scene.map(photo::face)}, {"suit", scene.map(photo::suit)}};
  }
  // The photo's wall and shuttle, and the plain wall far to her right.
  std::vector<std::pair<const char*, QRect>> backgroundRegions() const {
    return {{"wall", scene.map(photo::wall)},
            {"shuttle", scene.map(photo::shuttle)},
            {"right", QRect(720, 60, 480, 600)}};
  }

  const Scene scene = receivertest::portraitOnWall();
};

// The suit's orange (about 213, 94, 57), told apart from the flag's red and the skin.
bool suitOrange(QRgb pixel) {
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  return r > 150 && g * 4 > r && g * 10 < r * 7 && b * 4 < g * 3;
}

struct BackdropCase {
  const char* name;
  BackgroundMode mode;
  QColor colour;  // for BackgroundMode::color
};

TEST_F(ReceiverEffectsTest, ReplaceAndColourShowTheBackdropAroundThePerson) {
  const QImage backdropFile = stripes(scene.picture.size(), QColor(30, 60, 220), QColor(240, 210, 40));
  const QString backdropPath = dir.filePath(QStringLiteral("backdrop.png"));
  ASSERT_TRUE(backdropFile.save(backdropPath));
  await(controller()->output().setBackgroundImage(backdropPath));

  const QColor magenta(250, 0, 250);
  for (const BackdropCase& test : {BackdropCase{"replace", BackgroundMode::replace, {}},
                                   BackdropCase{"color", BackgroundMode::color, magenta}}) {
    SCOPED_TRACE(test.name);
    configure([&](OutputSettings& settings) {
      settings.background.mode = test.mode;
      settings.background.color = {test.colour.red(), test.colour.green(), test.colour.blue()};
    });
    EXPECT_TRUE(controller()->output().segmenterReady())
        << controller()->output().segmenterError().value_or(QString()).toStdString();
    // The image file is scaled to the output, which has its size: the stripes lie where they lie in it.
    const QImage backdrop = test.mode == BackgroundMode::replace ? backdropFile : plain(scene.picture.size(), magenta);
    EXPECT_TRUE(snapshotUntil([&](const QImage& shot) {
      const ::testing::AssertionResult kept = regionsMatch(shot, scene.picture, personRegions(), kSame);
      const ::testing::AssertionResult replaced = regionsMatch(shot, backdrop, backgroundRegions(), kSame);
      return (kept && replaced ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
             << "person: " << kept.message() << "background: " << replaced.message();
    }));
  }
}

TEST_F(ReceiverEffectsTest, BlurSmoothsTheShuttleAndKeepsThePerson) {
  configure([](OutputSettings& settings) {
    settings.background.mode = BackgroundMode::blur;
    settings.background.blur = 16;
  });
  EXPECT_TRUE(controller()->output().segmenterReady())
      << controller()->output().segmenterError().value_or(QString()).toStdString();
  const QRect shuttle = scene.map(photo::shuttle);
  const double sharp = detail(scene.picture, shuttle);
  EXPECT_TRUE(snapshotUntil([&](const QImage& shot) {
    const ::testing::AssertionResult kept = regionsMatch(shot, scene.picture, personRegions(), kSame);
    // Box-averaged over about 130 pixels (a quarter-size radius of 16), twice, the shuttle's edges
    // keep a small fraction of their steps.
    const double left = detail(shot, shuttle);
    return (kept && left < 0.25 * sharp ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
           << "person: " << kept.message() << "shuttle detail " << left << " of " << sharp;
  }));
}

TEST_F(ReceiverEffectsTest, AutoFramingClosesInOnThePerson) {
  const QRect whole(QPoint(0, 0), scene.picture.size());
  const QImage before = snapshot().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(before.isNull());
  const int suitBefore = countPixels(before, whole, suitOrange);
  // The count sees the suit: near what the phone's own picture holds.
  const int suitSent = countPixels(scene.picture, whole, suitOrange);
  EXPECT_GT(suitBefore, suitSent * 8 / 10);
  EXPECT_LT(suitBefore, suitSent * 12 / 10);

  configure([](OutputSettings& settings) { settings.autoFrame = true; });
  EXPECT_TRUE(controller()->output().segmenterReady())
      << controller()->output().segmenterError().value_or(QString()).toStdString();
  // Her box (about 0.25 x 0.6 of the picture) with its margins asks for a crop of about 0.8 x 0.8
  // at the bottom left: the suit grows by about 1 / 0.64 in area.
  EXPECT_TRUE(snapshotUntil([&](const QImage& shot) {
    const int suit = countPixels(shot, whole, suitOrange);
    return (suit > suitBefore * 13 / 10 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
           << "suit pixels " << suit << ", " << suitBefore << " before auto-framing";
  }));
}

}  // namespace
