// The effects panel: the background modes and their rows, the segmentation error row, the chroma
// key, beautify, the overlay and time-lapse with the real string table; and the model writing
// through a real controller to a faked plug-in, with real image files.
#include <QImage>
#include <QSignalSpy>
#include <QUrl>

#include "test_strings.h"
#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "rows/effects_panel.h"
#include "models/effects_panel_model.h"
#include "panel_rows_support.h"

namespace {

using testsupport::kEnglish;

using tavio::app::BackgroundMode;
using tavio::app::EffectsPanelInput;
using tavio::app::EffectsPanelModel;
using tavio::app::findRow;
using tavio::app::PanelRow;
using tavio::app::PanelSection;
using tavio::app::Rgb;
using tavio::app::RowKind;
using testsupport::labelsOf;
using testsupport::rowIds;
using testsupport::valuesOf;


// Fixes the language to English, so that the tests below can compare titles and labels as plain
// text.
std::vector<PanelSection> effectsSections(const EffectsPanelInput& input) {
  return tavio::app::effectsPanelSections(kEnglish, input);
}

// Leaves every setting but the background mode at its default, so a test that uses it depends on
// the mode alone.
OutputSettings withMode(BackgroundMode mode) {
  OutputSettings output;
  output.background.mode = mode;
  return output;
}

TEST(EffectsPanelTest, SectionsInOrder) {
  const auto sections = effectsSections({});
  QStringList titles;
  for (const auto& section : sections) titles << section.title;
  EXPECT_EQ(titles, (QStringList{"Background", "Chroma key", "Beautify", "Overlay", "Time-lapse"}));
}

TEST(EffectsPanelTest, EachBackgroundModeShowsItsOwnRow) {
  struct Case {
    BackgroundMode mode;
    QStringList ids;
  };
  // The mode choice is there in each case, and a mode other than none adds exactly one row below
  // it.
  const Case cases[] = {{BackgroundMode::none, {"background"}},
                        {BackgroundMode::blur, {"background", "blur"}},
                        {BackgroundMode::replace, {"background", "backgroundImage"}},
                        {BackgroundMode::color, {"background", "backgroundColor"}}};
  for (const Case& c : cases) {
    EffectsPanelInput input{withMode(c.mode)};
    // The image path is set for each mode, which shows that the picker row depends on the mode and
    // not on whether a path is stored.
    input.backgroundImage = "/home/me/Pictures/beach.png";
    const auto sections = effectsSections(input);
    EXPECT_EQ(rowIds(sections[0]), c.ids);
    const PanelRow& mode = sections[0].rows[0];
    EXPECT_EQ(mode.kind, RowKind::Choice);
    EXPECT_EQ(mode.title, "Background");
    EXPECT_EQ(labelsOf(mode), (QStringList{"None", "Blur", "Replace", "Colour"}));
    // The enum's number is used as an index into the options, so the choices must stay in the
    // order of BackgroundMode: none 0, blur 1, replace 2, color 3. Reordering only one of the two
    // breaks this check.
    EXPECT_EQ(mode.value, valuesOf(mode)[static_cast<int>(c.mode)]);
  }

  EffectsPanelInput blur{withMode(BackgroundMode::blur)};
  blur.output.background.blur = 13;
  // The sections are kept in a variable because findRow gives a pointer to a row, which is read in
  // the lines that follow and must not outlive what it points into.
  const auto blurSections = effectsSections(blur);
  const PanelRow* radius = findRow(blurSections, "blur");
  ASSERT_TRUE(radius);
  EXPECT_EQ(radius->title, "Blur");
  EXPECT_EQ(radius->from, 2);
  EXPECT_EQ(radius->to, 24);
  // From 2 to 24 in 22 divisions makes each slider step exactly 1, which suits a radius stored as
  // a whole number.
  EXPECT_EQ(radius->divisions, 22);
  EXPECT_EQ(radius->valueText, "13");
  // A slider delivers fractions, and the change rounds to the nearest whole number instead of
  // cutting off: 7.6 gives 8, not 7.
  EXPECT_EQ(tavio::app::effectsOutputChange(blur.output, "blur", 7.6)->background.blur, 8);

  EffectsPanelInput replace{withMode(BackgroundMode::replace)};
  // With backslashes as separators the subtitle must still be the bare file name, while the row's
  // value keeps the full path.
  replace.backgroundImage = "C:\\Users\\me\\sky.jpg";
  const auto replaceSections = effectsSections(replace);
  const PanelRow* image = findRow(replaceSections, "backgroundImage");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, RowKind::FilePicker);
  EXPECT_EQ(image->title, "Choose image…");
  EXPECT_EQ(image->icon, "image");
  EXPECT_EQ(image->subtitle, "sky.jpg");
  EXPECT_EQ(image->value, "C:\\Users\\me\\sky.jpg");

  EffectsPanelInput color{withMode(BackgroundMode::color)};
  const auto colorSections = effectsSections(color);
  const PanelRow* swatches = findRow(colorSections, "backgroundColor");
  ASSERT_TRUE(swatches);
  EXPECT_EQ(swatches->kind, RowKind::Swatches);
  EXPECT_EQ(valuesOf(*swatches), (QVariantList{"#141418", "#f5f5f7", "#0a84ff", "#30d158", "#ff9f0a", "#bf5af2"}));
  EXPECT_EQ(swatches->value, "#141418");  // the default colour is the first swatch
  EXPECT_EQ(labelsOf(*swatches), (QStringList{"#141418", "#f5f5f7", "#0a84ff", "#30d158", "#ff9f0a", "#bf5af2"}));
  // The text is read as three hexadecimal pairs: 0a is 10, 84 is 132 and ff is 255.
  const auto blue = tavio::app::effectsOutputChange(color.output, "backgroundColor", "#0a84ff");
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->background.color, (Rgb{10, 132, 255}));
  // Feeds the changed output back into the panel, so the colour makes the full round from text to
  // numbers and back. The temporary sections last until the end of this statement, which is long
  // enough for the pointer to be read.
  EXPECT_EQ(findRow(effectsSections({*blue}), "backgroundColor")->value, "#0a84ff");
  color.output.background.color = {1, 2, 3};  // not a swatch: none selected
  const auto otherSections = effectsSections(color);
  const PanelRow* other = findRow(otherSections, "backgroundColor");
  ASSERT_TRUE(other);
  // The value still reports the real colour, each part padded to two digits, so 1, 2, 3 becomes
  // #010203. No swatch has that value, and it isn't added to the options either.
  EXPECT_EQ(other->value, "#010203");
  EXPECT_FALSE(valuesOf(*other).contains("#010203"));
  EXPECT_EQ(tavio::app::effectsOutputChange(color.output, "background", "blur")->background.mode, BackgroundMode::blur);
  // A choice value that names no mode gives an empty result, so the caller has no changed output
  // to apply.
  EXPECT_FALSE(tavio::app::effectsOutputChange(color.output, "background", "sparkle"));
}

TEST(EffectsPanelTest, ColoursAsText) {
  EXPECT_EQ(tavio::app::colorText({0, 177, 64}), "#00b140");
  // Capital digits are accepted on reading, whereas colorText writes small ones. Texts from
  // colorText can therefore be compared directly.
  EXPECT_EQ(tavio::app::colorFromText("#00B140"), (Rgb{0, 177, 64}));
  // The bad texts are an empty one, one without the hash, one digit too few, one too many, and a
  // letter that is no hexadecimal digit. The last two hold a sign and a space, which common number
  // parsers let through, so the digits need a check of their own.
  for (const char* bad : {"", "00b140", "#00b14", "#00b1400", "#00g140", "#+1b140", "# 1b140"}) {
    EXPECT_FALSE(tavio::app::colorFromText(QString::fromLatin1(bad))) << bad;
  }
}

TEST(EffectsPanelTest, SegmenterErrorRowOnlyWhenSegmentationIsNeeded) {
  struct Case {
    BackgroundMode mode;
    bool chroma;
    bool autoFrame;
    bool shown;
  };
  // Auto-framing needs segmentation whatever else is set, even with no background effect. Blur and
  // replace need it only while the chroma key is off: blur alone shows the error, blur with the
  // chroma key doesn't.
  const Case cases[] = {
      {BackgroundMode::none, false, false, false},  {BackgroundMode::none, false, true, true},
      {BackgroundMode::blur, false, false, true},   {BackgroundMode::blur, true, false, false},
      {BackgroundMode::replace, false, false, true}, {BackgroundMode::color, true, true, true},
  };
  for (const Case& c : cases) {
    EffectsPanelInput input{withMode(c.mode)};
    input.output.chroma.enabled = c.chroma;
    input.output.autoFrame = c.autoFrame;
    // Without an error the row must be missing in all the cases, so the row needs both an error
    // and an effect that relies on segmentation.
    EXPECT_NE(effectsSections(input)[0].rows.back().title, "AI effects could not start");
    input.segmenterError = "no model";
    const auto withError = effectsSections(input);
    // Looks at the last row only, which also fixes the place of the error row: below the mode
    // choice and the mode's own row.
    const PanelRow& last = withError[0].rows.back();
    EXPECT_EQ(last.title == "AI effects could not start", c.shown) << static_cast<int>(c.mode) << c.chroma << c.autoFrame;
    if (c.shown) {
      EXPECT_EQ(last.kind, RowKind::Action);
      EXPECT_EQ(last.subtitle, "no model");
      EXPECT_EQ(last.icon, "error");
      // The row has an empty id, so it is reached by position and title here and not through
      // findRow.
      EXPECT_TRUE(last.id.isEmpty());
    }
  }
}

TEST(EffectsPanelTest, ChromaKeyPicksAColourBackgroundOnlyWhenThereIsNone) {
  // Turning the key on with no background would leave nothing to show behind the subject, so none
  // becomes color. Blur and replace already supply something and stay as they are.
  const std::pair<BackgroundMode, BackgroundMode> cases[] = {{BackgroundMode::none, BackgroundMode::color},
                                                             {BackgroundMode::blur, BackgroundMode::blur},
                                                             {BackgroundMode::replace, BackgroundMode::replace}};
  for (const auto& [before, after] : cases) {
    const auto on = tavio::app::effectsOutputChange(withMode(before), "chromaKey", true);
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->chroma.enabled);
    EXPECT_EQ(on->background.mode, after);
    // Turning the key off starts from the output that turning it on gave, and doesn't restore the
    // old mode: a background that went from none to color stays at color.
    const auto off = tavio::app::effectsOutputChange(*on, "chromaKey", false);
    EXPECT_FALSE(off->chroma.enabled);
    EXPECT_EQ(off->background.mode, after);
  }

  EffectsPanelInput input;
  // While the key is off, its switch is the only row; the colour and the three sliders appear once
  // it is on.
  EXPECT_EQ(rowIds(effectsSections(input)[1]), QStringList{"chromaKey"});
  input.output.chroma.enabled = true;
  input.output.chroma.color = {0, 71, 187};
  const auto sections = effectsSections(input);
  EXPECT_EQ(rowIds(sections[1]), (QStringList{"chromaKey", "chromaColor", "threshold", "smoothness", "spill"}));
  const PanelRow& keys = sections[1].rows[1];
  // The key colours are a green and a blue, and the second is selected because 0, 71, 187 is
  // #0047bb as text.
  EXPECT_EQ(valuesOf(keys), (QVariantList{"#00b140", "#0047bb"}));
  EXPECT_EQ(keys.value, "#0047bb");
  EXPECT_EQ(tavio::app::effectsOutputChange(input.output, "chromaColor", "#00b140")->chroma.color, (Rgb{0, 177, 64}));
  struct Slider {
    const char* title;
    double from, to;
    const char* text;  // of the defaults 0.18, 0.08, 0.5
  };
  // The text is the value times 100, not the position within the range: a threshold of 0.18 reads
  // 18 although the slider runs from 0.02 to 0.6.
  const Slider sliders[] = {{"Threshold", 0.02, 0.6, "18"}, {"Smoothness", 0, 0.4, "8"}, {"Spill suppression", 0, 1, "50"}};
  for (size_t i = 0; i < std::size(sliders); ++i) {
    // The sliders start at the third row, after the switch and the colour, hence the offset of 2.
    const PanelRow& row = sections[1].rows[i + 2];
    EXPECT_EQ(row.kind, RowKind::Slider);
    EXPECT_EQ(row.title, sliders[i].title);
    EXPECT_EQ(row.from, sliders[i].from);
    EXPECT_EQ(row.to, sliders[i].to);
    EXPECT_EQ(row.valueText, sliders[i].text);
  }
  const auto changed = tavio::app::effectsOutputChange(input.output, "smoothness", 0.3);
  // Comparing the whole output with a copy that differs in one field proves that the smoothness
  // slider touches nothing else.
  OutputSettings expected = input.output;
  expected.chroma.smoothness = 0.3;
  EXPECT_EQ(changed, expected);
}

TEST(EffectsPanelTest, BeautifyOverlayAndTimelapseRows) {
  EffectsPanelInput input;
  input.output.beautify = 0.4;
  input.timelapse = 8;
  auto sections = effectsSections(input);
  EXPECT_EQ(sections[2].rows[0].title, "Beautify");
  // Shown as a percentage like the chroma sliders: 0.4 reads 40, while the stored value stays a
  // fraction.
  EXPECT_EQ(sections[2].rows[0].valueText, "40");
  EXPECT_EQ(sections[2].rows[1].title, "Auto-framing");
  EXPECT_TRUE(tavio::app::effectsOutputChange(input.output, "autoFrame", true)->autoFrame);
  EXPECT_EQ(tavio::app::effectsOutputChange(input.output, "beautify", 0.9)->beautify, 0.9);

  EXPECT_EQ(rowIds(sections[3]), QStringList{"overlayImage"});
  EXPECT_EQ(sections[3].rows[0].kind, RowKind::FilePicker);
  EXPECT_EQ(sections[3].rows[0].icon, "layers");
  // With no overlay chosen the picker has an empty value and subtitle, and the row for removing
  // one is left out.
  EXPECT_EQ(sections[3].rows[0].value, "");
  EXPECT_EQ(sections[3].rows[0].subtitle, "");

  // This refers to a row inside the current sections. It must not be used after sections is
  // assigned again below, which is why the later check indexes anew.
  const PanelRow& timelapse = sections[4].rows[0];
  EXPECT_EQ(timelapse.kind, RowKind::Choice);
  EXPECT_EQ(labelsOf(timelapse), (QStringList{"None", "2×", "4×", "8×", "16×", "30×"}));
  // The values are the speed factors themselves, so the entry labelled None stands for 1 and not
  // for 0.
  EXPECT_EQ(valuesOf(timelapse), (QVariantList{1, 2, 4, 8, 16, 30}));
  EXPECT_EQ(timelapse.value, 8);
  EXPECT_TRUE(timelapse.enabled);

  input.overlayImage = "/tmp/logos/badge.webp";
  input.recording = true;
  // The sections are a result computed from the input, so they have to be built again before the
  // new overlay and the recording show.
  sections = effectsSections(input);
  EXPECT_EQ(rowIds(sections[3]), (QStringList{"overlayImage", "overlayRemove"}));
  EXPECT_EQ(sections[3].rows[0].subtitle, "badge.webp");
  EXPECT_EQ(sections[3].rows[1].title, "Remove");
  EXPECT_EQ(sections[3].rows[1].icon, "close");
  EXPECT_FALSE(sections[4].rows[0].enabled);  // no time-lapse change during a recording

  EXPECT_EQ(tavio::app::imageNameFilters(kEnglish), QStringList{"images (*.png *.jpg *.jpeg *.bmp *.webp)"});
}

// --- The model in front of a real controller -------------------------------------------------

class EffectsPanelModelTest : public ControllerMediaTest {
 protected:
  // Saves a small real picture in the test's directory. QImage picks the file format from the
  // extension, so the name decides between PNG and BMP. The check is an EXPECT because an ASSERT
  // can't be used in a function that returns a value.
  QString writeImage(const char* name) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Fixed to English so that the row titles don't depend on the language of the machine running
  // the test.
  lumacast::UiStrings strings{QStringLiteral("en")};
};

TEST_F(EffectsPanelModelTest, SettingsRowsWriteTheRequestedOutput) {
  EffectsPanelModel model(*controller, strings);
  model.set("chromaKey", true);  // switch
  // The settings reach the plug-in some time after set returns, so the test has to wait. The first
  // half of the condition guards the second: until something has been configured there is no map
  // to look into.
  ASSERT_TRUE(waitUntil([&] { return configured("chroma") && configured("chroma")->asMap().find("enabled")->asBool(); }));
  // The rule that the chroma key replaces an empty background holds through the model too,
  // although only the switch was set.
  EXPECT_EQ(controller->output().requested().background.mode, BackgroundMode::color);
  // The plug-in receives the mode as a number, and 3 is color. Changing the order of the enum
  // would change what is sent.
  EXPECT_EQ(configured("background")->asMap().find("mode")->asInt(), 3);

  // Four changes follow one another with no wait between them. Each must build on the one before,
  // so the checks below look at all four and not just at the last.
  model.set("backgroundColor", "#30d158");  // swatches
  model.set("threshold", 0.3);              // slider
  model.set("background", "blur");          // choice
  model.set("blur", 11.7);
  // 11.7 is rounded to 12. This is the last change made, which makes it the one to wait for.
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().background.blur == 12; }));
  EXPECT_EQ(controller->output().requested().background.color, (Rgb{48, 209, 88}));
  EXPECT_EQ(controller->output().requested().chroma.threshold, 0.3);
  EXPECT_EQ(controller->output().requested().background.mode, BackgroundMode::blur);
  // Row 1 is the blur row because the mode was changed to blur above; with color it would be the
  // swatches.
  EXPECT_EQ(model.sections()[0].rows[1].valueText, "12");
}

TEST_F(EffectsPanelModelTest, AFailedSegmenterShowsItsErrorRow) {
  // Makes the faked plug-in answer loadSegmenter with this error, whose text must come out
  // unchanged as the subtitle of the row.
  plugin.errors["loadSegmenter"] = "model file missing";
  EffectsPanelModel model(*controller, strings);
  model.set("autoFrame", true);
  ASSERT_TRUE(waitUntil([&] { return controller->output().segmenterError().has_value(); }));
  const std::vector<PanelRow> rows = model.sections()[0].rows;
  // The mode is still none, so the rows are just the mode choice and the error. Auto-framing alone
  // was enough to have the segmenter loaded.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].title, "AI effects could not start");
  EXPECT_EQ(rows[1].subtitle, "model file missing");
  model.set("autoFrame", false);
  ASSERT_TRUE(waitUntil([&] { return !controller->output().requested().autoFrame; }));
  // The row goes away as soon as nothing needs segmentation, although the faked plug-in still has
  // its error set.
  EXPECT_EQ(model.sections()[0].rows.size(), 1u);
}

TEST_F(EffectsPanelModelTest, ChosenFilesAreStoredAndSentAndTheOverlayRemoved) {
  EffectsPanelModel model(*controller, strings);
  EXPECT_EQ(model.imageNameFilters(), QStringList{"images (*.png *.jpg *.jpeg *.bmp *.webp)"});
  const QString background = writeImage("beach.png");
  // The mode comes first, because the picker that is checked below is a row of the replace mode
  // only.
  model.set("background", "replace");
  model.set("backgroundImage", background);
  // Choosing a file has two effects, a call to the plug-in and a stored path. The test waits for
  // the call and then checks the store.
  ASSERT_TRUE(waitUntil([&] { return count("setBackgroundImage()") == 1; }));
  EXPECT_EQ(store->backgroundImagePath(), background.toStdString());
  const PanelRow& picker = model.sections()[0].rows[1];
  EXPECT_EQ(picker.kind, RowKind::FilePicker);
  EXPECT_EQ(picker.subtitle, "beach.png");

  // The file dialog hands over a URL.
  const QString overlay = writeImage("badge.bmp");
  // The row takes a URL as well as a plain path, and what is stored is the local path without the
  // file scheme.
  model.set("overlayImage", QUrl::fromLocalFile(overlay));
  ASSERT_TRUE(waitUntil([&] { return count("setOverlay()") == 1; }));
  EXPECT_EQ(store->overlayImagePath(), overlay.toStdString());
  // The second row is the one that removes the overlay, and it exists only while an overlay is
  // set.
  EXPECT_EQ(model.sections()[3].rows.size(), 2u);

  model.set("overlayImage", "");  // a cancelled dialog changes nothing
  model.activate("overlayRemove");
  // Removing uses the same plug-in call as setting, so the total rises from 1 to 2.
  ASSERT_TRUE(waitUntil([&] { return count("setOverlay()") == 2; }));
  // The stored path is gone altogether and not kept as an empty text, so the store reports no
  // value.
  EXPECT_FALSE(store->overlayImagePath());
  EXPECT_EQ(model.sections()[3].rows.size(), 1u);
}

TEST_F(EffectsPanelModelTest, TimelapseCannotChangeDuringARecording) {
  EffectsPanelModel model(*controller, strings);
  model.set("timelapse", 4);
  EXPECT_EQ(controller->output().timelapse(), 4);
  // 5 lies between the offered factors 4 and 8. It is ignored, not rounded to a neighbour, so the
  // factor remains 4.
  model.set("timelapse", 5);  // not offered
  EXPECT_EQ(controller->output().timelapse(), 4);

  // Waits for the toggle to finish, since the checks that follow rely on the recording having
  // started. The same call stops it again further down.
  await(controller->output().toggleRecording());
  ASSERT_TRUE(controller->output().recording());
  EXPECT_FALSE(model.sections()[4].rows[0].enabled);
  // 16 is an offered factor, so it is the recording that makes the model refuse it. The disabled
  // row alone would not stop a caller of set.
  model.set("timelapse", 16);
  EXPECT_EQ(controller->output().timelapse(), 4);
  await(controller->output().toggleRecording());
  // The same value that was refused during the recording is taken once it has ended.
  model.set("timelapse", 16);
  EXPECT_EQ(controller->output().timelapse(), 16);
}

}  // namespace
