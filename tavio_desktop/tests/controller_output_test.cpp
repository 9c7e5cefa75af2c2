// The controller's output operations against a faked plug-in: adjustments, presets, person
// segmentation on demand, preview mode, images and the placeholder language.
#include <QImage>
#include <QPainter>

#include "controller_media_fixture.h"
#include "images.h"

namespace {

using tavio::app::BackgroundMode;
using tavio::app::ImageAdjust;
using tavio::app::renderPlaceholder;

// Changes settings, presets, images, preview mode and language through the controller's output
// object, then checks what reached the faked plug-in and what the store holds. A settings change
// is sent to the plug-in right away with "configure" but saved only after a pause, so sending and
// saving are checked separately. When a setting needs person segmentation, the model is loaded
// before the pipeline is configured, and a change made during that load must not be undone when
// the load ends. Starting the controller already makes some of these calls, so several tests take
// a count first and compare against it.
const toolkit::Map& lastArguments(const FakePlugin& plugin, const std::string& method) {
  return plugin.arguments.at(method).asMap();
}

// Needs a method that has been called and a key it was given: at throws for an unknown method, and
// the pointer from find is dereferenced unchecked.
std::int64_t intArgument(const FakePlugin& plugin, const std::string& method, const char* key) {
  return lastArguments(plugin, method).find(key)->asInt();
}

TEST_F(ControllerMediaTest, ABurstOfChangesIsSentAtOnceAndSavedOnceWithTheLast) {
  // The start has already configured the pipeline once, so only the difference from here counts.
  const int configured = count("configure()");
  for (int fps : {24, 25, 26}) {
    OutputSettings settings = controller->output().requested();
    settings.fps = fps;
    await(controller->output().update(settings));
    // Checked inside the loop, so a change that was sent late or merged with the next one would
    // fail for its own fps.
    EXPECT_EQ(lastArguments(plugin, "configure").find("fps")->asInt(), fps);
  }
  EXPECT_EQ(count("configure()"), configured + 3);
  // Every value the settings file holds until the save, in order: only the first and the last.
  std::vector<int> stored{store->output().fps};
  // The predicate samples the store each time it runs and notes every new value. A save per change
  // would show up as 30, 24, 25, 26 instead of 30, 26.
  ASSERT_TRUE(waitUntil(
      [&] {
        if (const int fps = store->output().fps; fps != stored.back()) stored.push_back(fps);
        return stored.back() == 26;
      },
      5s));
  // Keeps events running past the save, to catch a late second write that puts an older value
  // back.
  testsupport::pump(800ms);
  if (const int fps = store->output().fps; fps != stored.back()) stored.push_back(fps);
  EXPECT_EQ(stored, (std::vector<int>{30, 26}));
}

TEST_F(ControllerMediaTest, AdjustmentChangesOnlyTheAdjustmentAndIsSent) {
  const OutputSettings before = controller->output().requested();
  // The function gets the current adjustment and returns the new one, so a caller can change one
  // value without knowing the rest. Brightness starts at 0 here, and 0 + 0.25 gives the 0.25
  // expected below.
  await(controller->output().updateAdjust([](const ImageAdjust& a) {
    ImageAdjust::Changes brighter;
    brighter.brightness = a.brightness + 0.25;
    return a.copyWith(brighter);
  }));
  EXPECT_EQ(controller->output().requested().adjust.brightness, 0.25);
  // Comparing the whole settings with a copy that differs in one value shows that nothing else
  // moved.
  OutputSettings expected = before;
  expected.adjust.brightness = 0.25;
  EXPECT_EQ(controller->output().requested(), expected);
  const toolkit::Map& adjust = lastArguments(plugin, "configure").find("adjust")->asMap();
  EXPECT_EQ(adjust.find("brightness")->asNumber(), 0.25);
}

TEST_F(ControllerMediaTest, PresetKeepsThePictureInPictureSourceAndUnknownNamesDoNothing) {
  OutputSettings look = controller->output().requested();
  look.adjust.filter = tavio::app::ColorLook::sepia;
  look.mirror = true;
  // The preset is saved while the source is 3, so that applying it later could bring 3 back if the
  // source were taken from it.
  look.pipSource = 3;
  await(controller->output().update(look));
  controller->output().savePreset("Warm");
  ASSERT_EQ(store->presets().size(), 1u);

  OutputSettings now = controller->output().requested();
  now.adjust.filter = tavio::app::ColorLook::none;
  now.mirror = false;
  now.pipSource = 8;
  await(controller->output().update(now));

  const int configured = count("configure()");
  // No preset has this name: nothing may be sent, and the settings stay as they were.
  await(controller->output().applyPreset("Cold"));
  EXPECT_EQ(count("configure()"), configured);
  EXPECT_EQ(controller->output().requested(), now);

  await(controller->output().applyPreset("Warm"));
  EXPECT_EQ(count("configure()"), configured + 1);
  EXPECT_EQ(controller->output().requested().adjust.filter, tavio::app::ColorLook::sepia);
  EXPECT_TRUE(controller->output().requested().mirror);
  // The source is the texture id of a phone connected now, which means nothing in a saved look.
  // The look comes from the preset, but 8 stays and 3 is ignored.
  EXPECT_EQ(controller->output().requested().pipSource, 8);
  EXPECT_EQ(lastArguments(plugin, "configure").find("pipSource")->asInt(), 8);

  controller->output().deletePreset("Warm");
  EXPECT_TRUE(store->presets().empty());
}

TEST_F(ControllerMediaTest, SegmentationLoadsOnlyWhenNeededAndRetriesAfterAFailure) {
  // loads says whether the combination needs the model. Blurring or replacing the background needs
  // it unless the chroma key is on, which takes over that work; auto-framing needs it in either
  // case.
  struct Case {
    const char* name;
    BackgroundMode mode;
    bool chroma;
    bool autoFrame;
    bool loads;
  };
  // The error stays set through the whole loop, so each case that needs the model has to try again
  // and fail again.
  plugin.errors["loadSegmenter"] = "model file missing";
  int loads = 0;
  for (const Case& c : {Case{"nothing", BackgroundMode::none, false, false, false},
                        Case{"blur with chroma key", BackgroundMode::blur, true, false, false},
                        Case{"blur", BackgroundMode::blur, false, false, true},
                        Case{"replace again", BackgroundMode::replace, false, false, true},
                        Case{"auto-framing with chroma key", BackgroundMode::none, true, true, true}}) {
    OutputSettings settings = controller->output().requested();
    settings.background.mode = c.mode;
    settings.chroma.enabled = c.chroma;
    settings.autoFrame = c.autoFrame;
    const std::size_t noticesBefore = notices.size();
    await(controller->output().update(settings));
    // The running total goes 0, 0, 1, 2, 3: a failed load is not remembered as done, and cases
    // without need of the model add nothing.
    if (c.loads) ++loads;
    EXPECT_EQ(count("loadSegmenter()"), loads) << c.name;
    // The pipeline is configured whether or not segmentation loaded.
    EXPECT_EQ(plugin.calls.back(), "configure()") << c.name;
    if (c.loads) {
      ASSERT_EQ(notices.size(), noticesBefore + 1) << c.name;
      EXPECT_EQ(notices.back().key, "segmenterFailed");
      EXPECT_TRUE(notices.back().error);
      EXPECT_EQ(notices.back().detail, QString("model file missing"));
    }
  }
  EXPECT_FALSE(controller->output().segmenterReady());
  EXPECT_EQ(controller->output().segmenterError(), QString("model file missing"));
  const std::string path = lastArguments(plugin, "loadSegmenter").find("path")->asString();
  EXPECT_TRUE(QString::fromStdString(path).endsWith("/share/tavio/assets/models/selfie_segmentation.tflite")) << path;

  // Loaded once, it is not loaded again.
  plugin.errors.clear();
  // The last case left auto-framing and the chroma key on. Both are switched off so that the blur
  // alone asks for the model.
  OutputSettings blur = controller->output().requested();
  blur.autoFrame = false;
  blur.chroma.enabled = false;
  blur.background.mode = BackgroundMode::blur;
  await(controller->output().update(blur));
  EXPECT_TRUE(controller->output().segmenterReady());
  EXPECT_EQ(controller->output().segmenterError(), std::nullopt);
  // Any further change that still needs the model will do; the total stays at loads + 1, which is
  // 4.
  blur.background.blur = 20;
  await(controller->output().update(blur));
  EXPECT_EQ(count("loadSegmenter()"), loads + 1);
}

TEST_F(ControllerMediaTest, ChangesWhileTheModelLoadsEndWithTheLastRequestAndOneLoad) {
  // Holding the load's answer leaves time for two more changes while the model is still loading.
  plugin.hold.insert("loadSegmenter");
  OutputSettings blur = controller->output().requested();
  blur.background.mode = BackgroundMode::blur;
  auto first = controller->output().update(blur);
  ASSERT_TRUE(waitUntil([&] { return plugin.held.count("loadSegmenter") == 1; }));
  blur.background.blur = 30;
  // This change needs the model as well, but must wait for the load already under way instead of
  // starting another.
  auto second = controller->output().update(blur);
  OutputSettings none = blur;
  none.background.mode = BackgroundMode::none;
  // Needs no model, so it can be awaited while the load is still held, and it reaches the plug-in
  // first.
  await(controller->output().update(none));
  EXPECT_EQ(lastArguments(plugin, "configure"), controller->output().effective().toMap());

  // Clears only the names to hold back; the answer already kept in held is still there to be given
  // on the next line.
  plugin.hold.clear();
  plugin.held.at("loadSegmenter")->success();
  await(std::move(first));
  await(std::move(second));
  EXPECT_EQ(count("loadSegmenter()"), 1);
  EXPECT_TRUE(controller->output().segmenterReady());
  EXPECT_EQ(controller->output().requested(), none);
  // The two earlier updates finish after the last one. If they sent the settings they were called
  // with, the blur would return here.
  EXPECT_EQ(lastArguments(plugin, "configure"), none.toMap());
}

TEST_F(ControllerMediaTest, AChangeJustBeforeQuittingIsSaved) {
  OutputSettings settings = controller->output().requested();
  settings.fps = 24;
  settings.adjust.contrast = 0.5;
  await(controller->output().update(settings));
  await(controller->shutdown());
  // A store opened afresh reads what was really saved, not what the controller's own store has in
  // memory.
  EXPECT_EQ(Store::open()->output(), settings);

  // The destructor saves what has not been saved either.
  settings.fps = 25;
  await(controller->output().update(settings));
  // No wait and no shutdown this time, so only the destructor can have written fps 25.
  controller.reset();
  EXPECT_EQ(Store::open()->output(), settings);
}

TEST_F(ControllerMediaTest, PreviewModeOtherThanPerformanceIsQuality) {
  struct Case {
    QString mode;
    std::string stored;
    std::int64_t maxSide;
  };
  // Only the exact lower-case word selects performance; "fast" and "Performance" both fall back to
  // quality, which sends 0 instead of 960. Performance comes twice so that switching back after a
  // fallback is covered too.
  for (const Case& c : {Case{"performance", "performance", 960}, Case{"fast", "quality", 0},
                        Case{"Performance", "quality", 0}, Case{"performance", "performance", 960},
                        Case{"quality", "quality", 0}}) {
    await(controller->output().setPreviewMode(c.mode));
    EXPECT_EQ(store->previewMode(), c.stored) << c.mode.toStdString();
    EXPECT_EQ(controller->output().previewLossless(), c.stored == "quality");
    EXPECT_EQ(intArgument(plugin, "setPreviewMaxSide", "maxSide"), c.maxSide) << c.mode.toStdString();
  }
}

TEST_F(ControllerMediaTest, LanguageChangeSendsThePlaceholderAgain) {
  EXPECT_EQ(count("setPlaceholder()"), 1);
  EXPECT_EQ(intArgument(plugin, "setPlaceholder", "width"), 1280);
  EXPECT_EQ(intArgument(plugin, "setPlaceholder", "height"), 720);
  // Four bytes per pixel without padding: 1280 x 720 x 4 = 3686400.
  EXPECT_EQ(lastArguments(plugin, "setPlaceholder").find("rgba")->asBytes().size(), 1280u * 720 * 4);

  await(controller->output().setLanguage(QString("tr")));
  EXPECT_EQ(controller->output().language(), "tr");
  EXPECT_EQ(store->language(), std::optional<std::string>("tr"));
  EXPECT_EQ(count("setPlaceholder()"), 2);
  // The caption is drawn in Turkish now.
  const auto sentPicture = [&] {
    // Reads the latest arguments on each call and copies them into a QByteArray, the type they are
    // compared with.
    const toolkit::Bytes& rgba = lastArguments(plugin, "setPlaceholder").find("rgba")->asBytes();
    return QByteArray(reinterpret_cast<const char*>(rgba.data()), static_cast<qsizetype>(rgba.size()));
  };
  EXPECT_EQ(sentPicture(), renderPlaceholder(QString::fromUtf8("Bağlantı bekleniyor…")).rgba);
  EXPECT_NE(sentPicture(), renderPlaceholder(QString::fromUtf8("Waiting for connection…")).rgba);

  // No language follows the system's again.
  await(controller->output().setLanguage(std::nullopt));
  EXPECT_EQ(store->language(), std::nullopt);
  // Keeps only the language part of the locale name: "pt_BR" becomes "pt".
  EXPECT_EQ(controller->output().language(), QLocale::system().name().section('_', 0, 0).section('-', 0, 0));
  EXPECT_EQ(count("setPlaceholder()"), 3);
}

// A picture whose quadrants are red, green, blue and half-transparent white, saved by Qt's own
// encoder in the given format.
QString writePicture(const QTemporaryDir& dir, const QString& name, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage has undefined pixels. Without this the half-transparent quadrant would be blended
  // with them, and its colour and alpha could not be predicted.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height / 2, QColor(255, 0, 0));
  // Subtracting the half from the full width covers odd sizes: 5 pixels split into 2 and 3, with
  // no column left unpainted.
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0, 255, 0));
  painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(0, 0, 255));
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(255, 255, 255, 128));
  // The painter must be finished with the image before it is saved.
  painter.end();
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path, format));
  return path;
}

TEST_F(ControllerMediaTest, BackgroundAndOverlayImagesAreScaledPlacedAndStored) {
  const QString background = writePicture(dir, "beach.jpg", 2400, 1600, "JPEG");
  await(controller->output().setBackgroundImage(background));
  EXPECT_EQ(store->backgroundImagePath(), background.toStdString());
  // The longer side is brought down to 1920 and the shape kept: 2400 x 1600 times 0.8 is 1920 x
  // 1280.
  EXPECT_EQ(intArgument(plugin, "setBackgroundImage", "width"), 1920);
  EXPECT_EQ(intArgument(plugin, "setBackgroundImage", "height"), 1280);

  // The overlay's size and margin depend on the output's height, so this must be set before the
  // logo is sent.
  OutputSettings fullHd = controller->output().requested();
  fullHd.width = 1920;
  fullHd.height = 1080;
  await(controller->output().update(fullHd));
  const QString logo = writePicture(dir, "logo.png", 800, 400, "PNG");
  await(controller->output().setOverlayImage(logo));
  EXPECT_EQ(store->overlayImagePath(), logo.toStdString());
  const toolkit::Map& overlay = lastArguments(plugin, "setOverlay");
  // At 1080 lines the longer side may be 432, two fifths of the height, so 800 x 400 shrinks to
  // 432 x 216.
  EXPECT_EQ(overlay.find("width")->asInt(), 432);
  EXPECT_EQ(overlay.find("height")->asInt(), 216);
  EXPECT_EQ(overlay.find("x")->asInt(), 32);
  EXPECT_EQ(overlay.find("y")->asInt(), 32);
  EXPECT_EQ(overlay.find("opacity")->asNumber(), 1.0);
  // Straight RGBA: the top-left pixel is opaque red, the bottom-right one half-transparent white.
  const toolkit::Bytes& rgba = overlay.find("rgba")->asBytes();
  ASSERT_EQ(rgba.size(), 432u * 216 * 4);
  EXPECT_EQ(std::vector<int>(rgba.begin(), rgba.begin() + 4), (std::vector<int>{255, 0, 0, 255}));
  const std::size_t last = rgba.size() - 4;
  EXPECT_EQ(std::vector<int>(rgba.begin() + last, rgba.end()), (std::vector<int>{255, 255, 255, 128}));

  // A file that is not a picture changes nothing, but the choice is remembered as asked.
  const int overlays = count("setOverlay()");
  // The second argument false means the choice is not to be stored, so the store must still name
  // the logo.
  await(controller->output().setOverlayImage(dir.filePath("missing.png"), false));
  EXPECT_EQ(count("setOverlay()"), overlays);
  EXPECT_EQ(store->overlayImagePath(), logo.toStdString());

  // Removing the overlay is also a call to the plug-in, with no arguments at all, and it clears
  // the stored path.
  await(controller->output().setOverlayImage(std::nullopt));
  EXPECT_EQ(count("setOverlay()"), overlays + 1);
  EXPECT_TRUE(lastArguments(plugin, "setOverlay").empty());
  EXPECT_EQ(store->overlayImagePath(), std::nullopt);
  EXPECT_TRUE(notices.empty());
}

// A later run with images chosen before.
class StoredImagesTest : public ControllerMediaTest {
 protected:
  // The pictures have to exist and their paths be stored before the controller starts, since it
  // sends them during its start.
  void prepare() override {
    store->setBackgroundImagePath(writePicture(dir, "wall.png", 640, 480, "PNG").toStdString());
    store->setOverlayImagePath(writePicture(dir, "badge.jpg", 200, 100, "JPEG").toStdString());
  }
};

TEST_F(StoredImagesTest, AreSentAtStartInOrder) {
  const auto placeholder = std::find(plugin.calls.begin(), plugin.calls.end(), "setPlaceholder()");
  const auto background = std::find(plugin.calls.begin(), plugin.calls.end(), "setBackgroundImage()");
  const auto overlay = std::find(plugin.calls.begin(), plugin.calls.end(), "setOverlay()");
  // Checking the overlay alone is enough: if one of the other two calls were missing, its iterator
  // would be the end and fail one of the order checks below.
  ASSERT_NE(overlay, plugin.calls.end());
  EXPECT_LT(placeholder, background);
  EXPECT_LT(background, overlay);
  // Smaller than the 1920 limit, so the picture is sent at its own size and not enlarged.
  EXPECT_EQ(intArgument(plugin, "setBackgroundImage", "width"), 640);
  // 720 lines of output: the overlay's longer side may be 288, its margin 22.
  EXPECT_EQ(intArgument(plugin, "setOverlay", "width"), 200);
  EXPECT_EQ(intArgument(plugin, "setOverlay", "x"), 22);
}

}  // namespace
