// The assembled receiver with no segmentation model beside it (the program runs from a folder with
// no share/ next to it) and a headless Chromium phone whose camera shows the astronaut photo on
// pure green: person segmentation fails to load, and the chroma key still replaces the green with
// a colour or a picture and keeps the photo, as the controller's snapshots decode.
#include "effects_harness.h"

using namespace std::chrono_literals;
using tavio::app::BackgroundMode;
using tavio::app::Notice;
using tavio::app::OutputSettings;
using testsupport::await;

namespace {

using receivertest::EffectsHarness;
using receivertest::Scene;
namespace photo = receivertest::photo;

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

// Video coding keeps a region from matching exactly; the backdrops differ by 60 or more from the
// green and from the photo.
constexpr double kSame = 20;

class ReceiverKeyingTest : public EffectsHarness {
 protected:
  // Green on either side of the photo, and regions of the photo of each kind.
  std::vector<std::pair<const char*, QRect>> greenRegions() const {
    return {{"left green", QRect(40, 40, 300, 640)}, {"right green", QRect(940, 40, 300, 640)}};
  }
  std::vector<std::pair<const char*, QRect>> subjectRegions() const {
    return {{"face", scene.map(photo::face)},
            {"suit", scene.map(photo::suit)},
            {"wall", scene.map(photo::wall)},
            {"flag", scene.map(photo::flag)}};
  }
  std::vector<std::pair<const char*, QRect>> allRegions() const {
    auto regions = greenRegions();
    for (const auto& region : subjectRegions()) regions.push_back(region);
    return regions;
  }

  const Scene scene = receivertest::portraitOnGreen();
};

struct KeyCase {
  const char* name;
  BackgroundMode mode;
};

TEST_F(ReceiverKeyingTest, ChromaKeyReplacesTheGreenWithoutASegmentationModel) {
  ASSERT_FALSE(scene.picture.isNull());
  std::vector<Notice> notices;
  QObject::connect(controller(), &tavio::app::ReceiverController::notices,
                   [&](const Notice& notice) { notices.push_back(notice); });
  ASSERT_NO_FATAL_FAILURE(showPicture(scene.picture));
  ASSERT_TRUE(snapshotUntil([&](const QImage& shot) { return regionsMatch(shot, scene.picture, allRegions(), kSame); }));

  // Blur needs person segmentation: its model file is missing, so it does not load and the
  // picture stays as it was.
  configure([](OutputSettings& settings) { settings.background.mode = BackgroundMode::blur; });
  EXPECT_FALSE(controller()->output().segmenterReady());
  ASSERT_TRUE(controller()->output().segmenterError().has_value());
  EXPECT_TRUE(controller()->output().segmenterError()->startsWith(QStringLiteral("Segmentation model not found")))
      << controller()->output().segmenterError()->toStdString();
  EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const Notice& notice) {
    return notice.key == QStringLiteral("segmenterFailed") && notice.error;
  }));
  const auto* loaded = nativeStats().map().find("segmenter");
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->isBool() && loaded->asBool());
  testsupport::pump(2s);
  EXPECT_TRUE(regionsMatch(snapshot().convertToFormat(QImage::Format_RGB32), scene.picture, allRegions(), kSame));

  const QImage backdropFile = stripes(scene.picture.size(), QColor(30, 60, 220), QColor(240, 210, 40));
  const QString stripesPath = dir.filePath(QStringLiteral("backdrop.png"));
  ASSERT_TRUE(backdropFile.save(stripesPath));
  await(controller()->output().setBackgroundImage(stripesPath));
  const QColor magenta(250, 0, 250);

  for (const KeyCase& test : {KeyCase{"color", BackgroundMode::color}, KeyCase{"replace", BackgroundMode::replace}}) {
    SCOPED_TRACE(test.name);
    configure([&](OutputSettings& settings) {
      settings.chroma.enabled = true;
      settings.chroma.color = {0, 255, 0};
      settings.background.mode = test.mode;
      settings.background.color = {magenta.red(), magenta.green(), magenta.blue()};
    });
    const QImage backdrop = test.mode == BackgroundMode::replace ? backdropFile : plain(scene.picture.size(), magenta);
    EXPECT_TRUE(snapshotUntil([&](const QImage& shot) {
      const ::testing::AssertionResult kept = regionsMatch(shot, scene.picture, subjectRegions(), kSame);
      const ::testing::AssertionResult replaced = regionsMatch(shot, backdrop, greenRegions(), kSame);
      return (kept && replaced ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
             << "subject: " << kept.message() << "green: " << replaced.message();
    }));
  }
  EXPECT_FALSE(controller()->output().segmenterReady());
}

}  // namespace
