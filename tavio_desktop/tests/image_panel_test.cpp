// The image panel: the crop as zoom and pan both ways, the rows' options, ranges, value texts and
// enabled rules with the real string table, and the model writing through a real controller to a
// faked plug-in and the real settings store.
#include <QSignalSpy>

#include "test_strings.h"
#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "rows/crop_view.h"
#include "rows/image_panel.h"
#include "models/image_panel_model.h"
#include "rows/setting_texts.h"
#include "panel_rows_support.h"

namespace {

using testsupport::kEnglish;

using tavio::app::ColorLook;
using tavio::app::CropView;
using tavio::app::findRow;
using tavio::app::FitMode;
using tavio::app::ImageAdjust;
using tavio::app::ImagePanelInput;
using tavio::app::ImagePanelModel;
using tavio::app::NormRect;
using tavio::app::PanelRow;
using tavio::app::PanelSection;
using tavio::app::RowKind;
using testsupport::labelsOf;
using testsupport::rowOf;


// Takes the presets by value so they can be moved into the input. With the default empty list, the
// Presets section holds no preset rows. Texts come from the real English table, so the literals in
// these tests are shown wordings.
std::vector<PanelSection> imageSections(const OutputSettings& output, std::vector<QString> presets = {}) {
  return tavio::app::imagePanelSections(kEnglish, ImagePanelInput{output, std::move(presets)});
}

// Compares with a tolerance because the edges come from divisions such as 1/3.7, which binary
// doubles can't hold exactly.
void expectRect(const NormRect& actual, const NormRect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
  EXPECT_NEAR(actual.w, expected.w, 1e-12);
  EXPECT_NEAR(actual.h, expected.h, 1e-12);
}

// The expected views follow from zoom = 1/w and pan = 2 * offset / (1 - w) - 1, so a pan runs from
// -1 at the left or top edge to 1 at the opposite one.
TEST(CropViewTest, ReadsZoomAndPansFromTheRectangle) {
  struct Case {
    NormRect crop;
    CropView view;
  };
  // Worked through for the last case: w is 0.5, so the margin is 0.5 and y = 0.125 gives 2 * 0.125
  // / 0.5 - 1 = -0.5. Measured against the height of 0.75, the margin would be 0.25 and the pan
  // would read 0 instead.
  const Case cases[] = {
      {{0.25, 0.25, 0.5, 0.5}, {2, 0, 0}},
      {{0, 0, 1, 1}, {1, 0, 0}},  // no margin: both pans read 0
      {{0.5, 0, 0.5, 0.5}, {2, 1, -1}},
      {{0, 0.375, 0.25, 0.25}, {4, -1, 0}},
      // Both pans use w: a crop taller than wide still reads its y against w.
      {{0.25, 0.125, 0.5, 0.75}, {2, 0, -0.5}},
  };
  for (const Case& c : cases) {
    const CropView view = tavio::app::cropView(c.crop);
    EXPECT_NEAR(view.zoom, c.view.zoom, 1e-12) << c.crop.x << "," << c.crop.w;
    EXPECT_NEAR(view.panX, c.view.panX, 1e-12) << c.crop.x << "," << c.crop.w;
    EXPECT_NEAR(view.panY, c.view.panY, 1e-12) << c.crop.x << "," << c.crop.w;
  }
}

// Checks both directions of the conversion: the view gives the same rectangle as NormRect::zoom,
// and that rectangle gives the view back.
TEST(CropViewTest, AViewBuildsItsCropAndReadsBackTheSame) {
  for (double zoom : {1.0, 1.5, 2.0, 3.7, 4.0}) {
    // The vertical pan is the negated horizontal one, so swapping the axes would show up for every
    // pan except 0.
    for (double pan : {-1.0, -0.3, 0.0, 0.8, 1.0}) {
      const NormRect crop = tavio::app::cropOf({zoom, pan, -pan});
      expectRect(crop, NormRect::zoom(zoom, pan, -pan));
      const CropView back = tavio::app::cropView(crop);
      // Looser than the rectangle check, since the value has been through the conversion twice and
      // rounding errors add up.
      EXPECT_NEAR(back.zoom, zoom, 1e-9);
      if (zoom > 1) {  // at zoom 1 there is nothing to pan and the pans read 0
        EXPECT_NEAR(back.panX, pan, 1e-9);
        EXPECT_NEAR(back.panY, -pan, 1e-9);
      }
    }
  }
  // Out-of-range views are clamped by the crop: a zoom of 0.5 is the full frame.
  expectRect(tavio::app::cropOf({0.5, 0.7, 0.7}), NormRect{0, 0, 1, 1});
}

// The settings store only the rectangle, not zoom and pans. Changing one number therefore means
// reading the other two from the crop and building a new crop from all three; each step here
// starts from the result of the one before.
TEST(ImagePanelTest, WritingOneCropNumberKeepsTheOtherTwo) {
  OutputSettings output;
  output.crop = {0.25, 0.25, 0.5, 0.5};
  const auto sections = imageSections(output);
  EXPECT_EQ(rowOf(sections, "zoom").valueText, "2.0×");
  EXPECT_EQ(rowOf(sections, "panX").valueText, "0.00");
  EXPECT_EQ(rowOf(sections, "panY").valueText, "0.00");

  // At zoom 2 the margin is 0.5, so panning from 0 to 1 moves x from 0.25 to 0.5 and leaves y
  // alone.
  const auto panned = tavio::app::imageOutputChange(output, "panX", 1.0);
  ASSERT_TRUE(panned);
  expectRect(panned->crop, {0.5, 0.25, 0.5, 0.5});
  // Copies the original settings and swaps in just the new crop, so the comparison of whole
  // structs catches a change to any other field.
  OutputSettings expected = output;
  expected.crop = panned->crop;
  EXPECT_EQ(*panned, expected);  // nothing else changed

  const auto down = tavio::app::imageOutputChange(*panned, "panY", -0.5);
  ASSERT_TRUE(down);
  expectRect(down->crop, NormRect::zoom(2, 1, -0.5));
  // The width shrinks from 0.5 to 0.25 and the margin grows to 0.75, so x becomes 0.75 and y
  // becomes 0.1875. The offsets move, but the pans they stand for stay 1 and -0.5.
  const auto zoomed = tavio::app::imageOutputChange(*down, "zoom", 4.0);
  ASSERT_TRUE(zoomed);
  expectRect(zoomed->crop, NormRect::zoom(4, 1, -0.5));
}

// The limit itself counts as not zoomed: 1.01 leaves the pans disabled even after the zoom has
// been turned into a width and read back. The zoom row stays enabled throughout, or there would be
// no way to reach the pans.
TEST(ImagePanelTest, PansAreEnabledOnlyAboveZoom1_01) {
  const std::pair<double, bool> cases[] = {{1.0, false}, {1.01, false}, {1.02, true}, {2.5, true}, {4.0, true}};
  for (const auto& [zoom, enabled] : cases) {
    OutputSettings output;
    output.crop = NormRect::zoom(zoom, 0, 0);
    const auto sections = imageSections(output);
    EXPECT_EQ(rowOf(sections, "panX").enabled, enabled) << zoom;
    EXPECT_EQ(rowOf(sections, "panY").enabled, enabled) << zoom;
    EXPECT_TRUE(rowOf(sections, "zoom").enabled) << zoom;
  }
}

TEST(ImagePanelTest, ValueTexts) {
  using namespace tavio::app;
  // Small negatives that round to zero must lose their sign: -0.001 reads "0", not "-0", and
  // exposure then shows a plus. Zoom 1.25 rounds its half up to 1.3. File names are cut at either
  // kind of slash, whatever the platform.
  const std::pair<QString, QString> cases[] = {
      {percentText(0.25), "25"},      {percentText(-0.4), "-40"},     {percentText(0), "0"},
      {percentText(-0.001), "0"},     {percentText(1), "100"},        {exposureText(0), "+0.0 EV"},
      {exposureText(0.5), "+0.5 EV"}, {exposureText(-1.5), "-1.5 EV"}, {exposureText(-0.01), "+0.0 EV"},
      {gammaText(1), "1.00"},         {gammaText(0.5), "0.50"},       {hueText(45.4), "45°"},
      {hueText(-180), "-180°"},       {zoomText(2), "2.0×"},          {zoomText(1.25), "1.3×"},
      {panText(0), "0.00"},           {panText(-0.5), "-0.50"},       {panText(-0.001), "0.00"},
      {wholeText(7.6), "8"},          {fileNameOf("/home/me/Pictures/beach.png"), "beach.png"},
      {fileNameOf("C:\\Users\\me\\sky.jpg"), "sky.jpg"}, {fileNameOf("plain.webp"), "plain.webp"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(ImagePanelTest, AdjustmentSlidersHaveTheirRangesTitlesAndTexts) {
  OutputSettings output;
  // All ten values differ, so a row that read a neighbour's field would fail its value check.
  output.adjust = {.brightness = 0.25, .contrast = -0.4, .saturation = 0.5, .exposure = -1.5, .gamma = 1.5,
                   .temperature = 0.1, .tint = -0.2, .hue = 90.4, .sharpness = 0.3, .vignette = 0.75};
  struct Case {
    const char* id;
    const char* title;
    double from, to, value;
    const char* text;
  };
  // The order matters: entry i is compared with row i of the Image section.
  const Case cases[] = {
      {"brightness", "Brightness", -1, 1, 0.25, "25"},  {"contrast", "Contrast", -1, 1, -0.4, "-40"},
      {"saturation", "Saturation", -1, 1, 0.5, "50"},   {"exposure", "Exposure", -2, 2, -1.5, "-1.5 EV"},
      {"gamma", "Gamma", 0.5, 2, 1.5, "1.50"},          {"temperature", "Temperature", -1, 1, 0.1, "10"},
      {"tint", "Tint", -1, 1, -0.2, "-20"},             {"hue", "Hue", -180, 180, 90.4, "90°"},
      {"sharpness", "Sharpness", 0, 1, 0.3, "30"},      {"vignette", "Vignette", 0, 1, 0.75, "75"},
  };
  const auto sections = imageSections(output);
  // Later checks reach sections by index, in the fixed order output, crop, image, filter, presets.
  // A new section in between would shift them.
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(sections[2].title, "Image");
  ASSERT_EQ(sections[2].rows.size(), 12u);  // ten sliders, low light, reset
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const PanelRow& row = sections[2].rows[i];
    EXPECT_EQ(row.id, c.id);
    EXPECT_EQ(row.kind, RowKind::Slider) << c.id;
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.from, c.from) << c.id;
    EXPECT_EQ(row.to, c.to) << c.id;
    EXPECT_EQ(row.divisions, 0) << c.id;
    // The row carries the exact number and only the text is rounded: hue holds 90.4 while showing
    // 90°.
    EXPECT_EQ(row.value.toDouble(), c.value) << c.id;
    EXPECT_EQ(row.valueText, c.text) << c.id;
    // Each slider writes its own field only.
    const auto changed = tavio::app::adjustChange(output.adjust, row.id, -0.125);
    ASSERT_TRUE(changed) << c.id;
    EXPECT_NE(*changed, output.adjust) << c.id;
    // Writing the old value back must restore the whole struct. Had the first write touched a
    // second field, that field would still differ here.
    EXPECT_EQ(tavio::app::adjustChange(*changed, row.id, c.value), output.adjust) << c.id;
  }
  EXPECT_EQ(sections[2].rows[10].title, "Low-light boost");
  EXPECT_EQ(sections[2].rows[11].title, "Reset");
  EXPECT_EQ(sections[2].rows[11].icon, "restart");
}

// Sets a size that is not in the list but a rate, fit and flip that are, so one set of sections
// covers both a drop-down without a selection and rows with one.
TEST(ImagePanelTest, OutputRowsOfferTheListedSizesRatesAndFits) {
  OutputSettings output;
  output.width = 1000;
  output.height = 1000;
  output.fps = 24;
  output.fit = FitMode::fit;
  output.flip = true;
  const auto sections = imageSections(output);
  EXPECT_EQ(sections[0].title, "Output");
  const PanelRow& size = rowOf(sections, "outputSize");
  EXPECT_EQ(size.kind, RowKind::Dropdown);
  EXPECT_EQ(size.title, "Output size");
  EXPECT_EQ(labelsOf(size), (QStringList{"640 × 360", "854 × 480", "1280 × 720", "1920 × 1080", "2560 × 1440",
                                         "3840 × 2160", "1080 × 1920", "720 × 1280", "1080 × 1080"}));
  // The stored value uses a plain letter x, unlike the multiplication sign in the label; parsing
  // relies on the value's form.
  EXPECT_EQ(size.options[2].value, "1280x720");
  EXPECT_FALSE(size.value.isValid());  // 1000 × 1000 is not offered: no selection
  const auto chosen = tavio::app::imageOutputChange(output, "outputSize", size.options[2].value);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->width, 1280);
  EXPECT_EQ(chosen->height, 720);
  EXPECT_EQ(rowOf(imageSections(*chosen), "outputSize").value, "1280x720");
  // One number, a missing width, no digits, a zero width and a third part are each refused with an
  // empty optional, so a malformed value can't reach the settings.
  for (const char* bad : {"1280", "x720", "axb", "0x720", "1280x720x1"}) {
    EXPECT_FALSE(tavio::app::imageOutputChange(output, "outputSize", QString::fromLatin1(bad))) << bad;
  }

  const PanelRow& rate = rowOf(sections, "frameRate");
  EXPECT_EQ(rate.title, "Frame rate");
  EXPECT_EQ(labelsOf(rate), (QStringList{"15", "24", "30", "60"}));
  EXPECT_EQ(rate.value, 24);
  EXPECT_EQ(tavio::app::imageOutputChange(output, "frameRate", 60)->fps, 60);

  const PanelRow& fit = rowOf(sections, "fit");
  EXPECT_EQ(fit.kind, RowKind::Choice);
  EXPECT_EQ(labelsOf(fit), (QStringList{"Fill", "Fit", "Stretch"}));
  EXPECT_EQ(fit.value, "fit");
  EXPECT_EQ(tavio::app::imageOutputChange(output, "fit", "stretch")->fit, FitMode::stretch);
  // Known fit names are the only ones accepted; an unknown one gives no change rather than falling
  // back to a default.
  EXPECT_FALSE(tavio::app::imageOutputChange(output, "fit", "zoom"));

  EXPECT_EQ(rowOf(sections, "flip").kind, RowKind::Switch);
  EXPECT_EQ(rowOf(sections, "flip").value, true);
  EXPECT_FALSE(tavio::app::imageOutputChange(output, "flip", false)->flip);
  // An id that belongs to no output row yields an empty optional, which callers can tell apart
  // from settings that came out unchanged.
  EXPECT_FALSE(tavio::app::imageOutputChange(output, "noSuchRow", 1));
}

TEST(ImagePanelTest, ResetIsEnabledUntilEverythingIsNeutralAndKeepsTheLook) {
  struct Case {
    ImageAdjust adjust;
    bool lowLight;
    bool enabled;
  };
  // A single deviation is enough to enable the button, be it in an adjustment, the look, its
  // strength alone or low light, which lives outside the adjustments.
  const Case cases[] = {
      {{}, false, false},
      {{.brightness = 0.1}, false, true},
      {{.gamma = 0.9}, false, true},
      {{.vignette = 0.2}, false, true},
      {{.filter = ColorLook::mono}, false, true},
      {{.filterStrength = 0.5}, false, true},
      {{}, true, true},
  };
  for (const Case& c : cases) {
    OutputSettings output;
    output.adjust = c.adjust;
    output.lowLight = c.lowLight;
    EXPECT_EQ(rowOf(imageSections(output), "reset").enabled, c.enabled);
  }

  OutputSettings output;
  output.width = 1920;
  output.adjust = {.brightness = 0.3, .exposure = 1, .gamma = 1.4, .hue = 20, .vignette = 0.5,
                   .filter = ColorLook::sepia, .filterStrength = 0.6};
  output.lowLight = true;
  const OutputSettings reset = tavio::app::resetImage(output);
  // Built from the full settings, so the width of 1920 must survive: reset touches the adjustments
  // and low light, not the output format.
  OutputSettings expected = output;
  // Fields left out of the initializer take their defaults, which are the neutral values: the
  // first case above shows a default adjustment with reset disabled.
  expected.adjust = ImageAdjust{.filter = ColorLook::sepia, .filterStrength = 0.6};
  expected.lowLight = false;
  EXPECT_EQ(reset, expected);
  // The look stays, so reset stays available.
  EXPECT_TRUE(rowOf(imageSections(reset), "reset").enabled);
}

// The strength row exists only while a look is chosen; with "none" it is absent rather than
// disabled, so code looking it up must expect null.
TEST(ImagePanelTest, LooksAreChipsInOrderWithAStrengthWhileOneIsChosen) {
  OutputSettings output;
  auto sections = imageSections(output);
  EXPECT_EQ(sections[3].title, "Filter");
  const PanelRow& looks = rowOf(sections, "filter");
  EXPECT_EQ(looks.kind, RowKind::Chips);
  EXPECT_EQ(labelsOf(looks), (QStringList{"None", "Mono", "Sepia", "Vivid", "Warm", "Cool", "Fade", "Noir", "Chrome",
                                          "Invert"}));
  EXPECT_EQ(looks.options[7].value, "noir");
  EXPECT_EQ(looks.value, "none");
  EXPECT_EQ(findRow(sections, "filterStrength"), nullptr);

  const auto noir = tavio::app::adjustChange(output.adjust, "filter", "noir");
  ASSERT_TRUE(noir);
  EXPECT_EQ(noir->filter, ColorLook::noir);
  // An unknown look gives no change, so the current look is kept instead of being cleared.
  EXPECT_FALSE(tavio::app::adjustChange(output.adjust, "filter", "blurry"));
  // Starts from the noir result, not from output.adjust, or the chosen look would be lost and the
  // strength row with it.
  output.adjust = tavio::app::adjustChange(*noir, "filterStrength", 0.35).value();
  // Sections are a snapshot of their input and have to be rebuilt after a change. Rows taken from
  // the old ones must not be used past this assignment.
  sections = imageSections(output);
  EXPECT_EQ(rowOf(sections, "filter").value, "noir");
  const PanelRow& strength = rowOf(sections, "filterStrength");
  EXPECT_EQ(strength.title, "Filter strength");
  EXPECT_EQ(strength.from, 0);
  EXPECT_EQ(strength.to, 1);
  EXPECT_EQ(strength.valueText, "35");
  // In Turkish the chips follow the table.
  const auto turkish = tavio::app::imagePanelSections(lumacast::TavioStrings("tr"), {output, {}});
  // Compared with the table instead of a literal, so rewording the translation doesn't break the
  // test.
  EXPECT_EQ(findRow(turkish, "filter")->options[1].label, lumacast::TavioStrings("tr").t("filter_mono"));
}

// Presets keep the order they are given in, not an alphabetical one: "Studio" stays ahead of
// "Night call".
TEST(ImagePanelTest, PresetRowsInStoreOrderThenSave) {
  const auto sections = imageSections({}, {"Studio", "Night call"});
  const PanelSection& presets = sections[4];
  EXPECT_EQ(presets.title, "Presets");
  ASSERT_EQ(presets.rows.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(presets.rows[i].kind, RowKind::Removable);
    EXPECT_EQ(presets.rows[i].icon, "bookmark");
    EXPECT_EQ(presets.rows[i].buttonText, "Delete");
  }
  EXPECT_EQ(presets.rows[0].title, "Studio");
  EXPECT_EQ(presets.rows[1].title, "Night call");
  // The row id carries the preset's name, spaces included, and the name can be recovered from it.
  // The save row's id gives an empty optional, which keeps the two kinds of row apart.
  EXPECT_EQ(tavio::app::presetNameOfRow(presets.rows[1].id), QString("Night call"));
  EXPECT_EQ(presets.rows[2].id, "savePreset");
  EXPECT_EQ(presets.rows[2].title, "Save preset");
  EXPECT_EQ(presets.rows[2].icon, "plus");
  EXPECT_FALSE(tavio::app::presetNameOfRow("savePreset"));

  // Only the ends are trimmed, while inner spaces stay. A name with nothing left after trimming
  // gives an empty optional, meaning there is nothing to save.
  EXPECT_EQ(tavio::app::presetNameToSave("  Studio \t"), QString("Studio"));
  EXPECT_EQ(tavio::app::presetNameToSave("a b"), QString("a b"));
  EXPECT_FALSE(tavio::app::presetNameToSave(""));
  EXPECT_FALSE(tavio::app::presetNameToSave("   "));
}

// --- The model in front of a real controller -------------------------------------------------

class ImagePanelModelTest : public ControllerMediaTest {
 protected:
  // A member of the fixture, so it outlives the model that each test creates locally on top of it.
  lumacast::UiStrings strings{QStringLiteral("en")};
};

TEST_F(ImagePanelModelTest, EachKindOfRowWritesTheRequestedOutput) {
  ImagePanelModel model(*controller, strings);
  QSignalSpy changed(&model, &ImagePanelModel::changed);

  // Changes reach the plug-in with a delay, so tests wait for a condition before checking. The
  // condition first tests that the key is there, because it may not have been configured yet.
  model.set("outputSize", "1920x1080");  // drop-down
  ASSERT_TRUE(waitUntil([&] { return configured("width") && configured("width")->asInt() == 1920; }));
  EXPECT_EQ(controller->output().requested().height, 1080);
  // A lower bound, as one write may be announced more than once on its way through the controller.
  EXPECT_GE(changed.count(), 1);

  model.set("fit", "stretch");  // choice
  model.set("flip", true);      // switch
  // Zoom has to come before the pan: at zoom 1 there is no margin, so a pan can't be held by the
  // crop and would read back as 0. Zoom 2 alone puts x at 0.25, so waiting for 0.5 proves that the
  // pan has arrived too.
  model.set("zoom", 2.0);       // slider on the crop
  model.set("panX", 1.0);
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().crop.x == 0.5; }));
  EXPECT_EQ(controller->output().requested().fit, FitMode::stretch);
  EXPECT_TRUE(controller->output().requested().flip);
  // Exact comparison works here because 0.25 and 0.5 have exact binary forms.
  EXPECT_EQ(controller->output().requested().crop, (NormRect{0.5, 0.25, 0.5, 0.5}));

  model.set("brightness", 0.25);  // slider on the adjustment
  model.set("filter", "sepia");   // chips
  model.set("lowLight", true);
  // The plug-in has the last of them once the low-light flag arrives.
  ASSERT_TRUE(waitUntil([&] { return configured("lowLight") && configured("lowLight")->asBool(); }));
  EXPECT_EQ(controller->output().requested().adjust.brightness, 0.25);
  EXPECT_EQ(controller->output().requested().adjust.filter, ColorLook::sepia);
  EXPECT_EQ(configured("adjust")->asMap().find("brightness")->asNumber(), 0.25);

  // The rows follow the controller.
  const PanelRow& row = model.sections()[1].rows[1];
  // This is the horizontal pan, second in the crop section. It shows the pan written above and is
  // enabled because the zoom is now 2.
  EXPECT_EQ(row.valueText, "1.00");
  EXPECT_TRUE(row.enabled);

  model.activate("reset");  // action
  ASSERT_TRUE(waitUntil([&] { return !controller->output().requested().lowLight; }));
  // As with the plain function, the look survives the reset that goes through the controller.
  EXPECT_EQ(controller->output().requested().adjust, (ImageAdjust{.filter = ColorLook::sepia}));
  EXPECT_EQ(controller->output().requested().width, 1920);
}

// A preset row answers to two calls: activate applies the preset, and set with false deletes it.
TEST_F(ImagePanelModelTest, PresetsAreSavedAppliedAndDeletedThroughTheStore) {
  ImagePanelModel model(*controller, strings);
  QSignalSpy changed(&model, &ImagePanelModel::changed);
  QSignalSpy asked(&model, &ImagePanelModel::presetNameRequested);
  // Activating the row saves nothing; it only asks for a name. The save happens when savePreset is
  // called with the answer.
  model.activate("savePreset");
  EXPECT_EQ(asked.count(), 1);

  // "fps" is the name of the settings field, while the row is called "frameRate". The model goes
  // by row ids.
  model.set("fps", 0);  // no such row: nothing happens
  model.set("frameRate", 60);
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().fps == 60; }));
  // Saves the output requested at this moment, which is why the test first waits for the rate of
  // 60 to get there.
  model.savePreset("  Studio  ");
  model.savePreset("   ");  // blank: not saved
  ASSERT_EQ(store->presets().size(), 1u);
  EXPECT_EQ(store->presets()[0].first, "Studio");
  EXPECT_EQ(store->presets()[0].second.fps, 60);

  model.set("frameRate", 15);
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().fps == 15; }));
  model.savePreset("Other");
  // Trimming makes this the same name as the first preset, so its settings are overwritten with a
  // rate of 15 and no third entry appears.
  model.savePreset("Studio ");  // replaces, keeping its place
  ASSERT_EQ(store->presets().size(), 2u);
  EXPECT_EQ(store->presets()[0].first, "Studio");
  EXPECT_EQ(store->presets()[0].second.fps, 15);

  // Kept as a copy, so the id of "Other" is still at hand for the deletion below, after the store
  // and the model's rows have changed.
  const std::vector<PanelRow> rows = model.sections()[4].rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].title, "Studio");
  EXPECT_EQ(rows[0].kind, RowKind::Removable);
  EXPECT_EQ(rows[1].title, "Other");

  // Applying a preset replaces the requested output by the stored one.
  store->savePreset("Slow", controller->output().requested().copyWith({.fps = 24, .flip = true}));
  // The current rate is 15, so the wait for 24 can't be met until the preset has been applied.
  model.activate(tavio::app::presetRowId("Slow"));
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().fps == 24; }));
  EXPECT_TRUE(controller->output().requested().flip);

  // Counted just before the deletion, so that notifications from earlier steps can't satisfy the
  // check at the end.
  const int before = changed.count();
  model.set(rows[1].id, false);  // the bin of "Other"
  ASSERT_EQ(store->presets().size(), 2u);
  EXPECT_EQ(store->presets()[0].first, "Studio");
  EXPECT_EQ(store->presets()[1].first, "Slow");
  EXPECT_GT(changed.count(), before);
}

TEST_F(ImagePanelModelTest, TextsFollowTheLanguage) {
  ImagePanelModel model(*controller, strings);
  QSignalSpy changed(&model, &ImagePanelModel::changed);
  EXPECT_EQ(model.sections()[0].title, "Output");
  // There is no wait after this call: the model must announce the change before setLanguage
  // returns, and exactly once.
  strings.setLanguage("tr");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model.sections()[0].title, lumacast::TavioStrings("tr").t("output"));
}

// What a screen reader hears for the panel's controls: the title, with the shown value for sliders
// and lists of options, the title alone for a switch (its state is read as checked) and for a plain
// action; a group of chips without a title by its chosen chip.
TEST(ImagePanelTest, AccessibleNamesCarryTheShownValue) {
  // Size and rate are set to listed options, since a drop-down without a selection would have no
  // value to read out. Fit, crop and filter keep their defaults.
  OutputSettings output;
  output.width = 1920;
  output.height = 1080;
  output.fps = 30;
  output.adjust.brightness = 0.25;
  const auto sections = imageSections(output);
  const std::pair<const char*, const char*> cases[] = {
      {"outputSize", "Output size, 1920 × 1080"},
      {"frameRate", "Frame rate, 30"},
      {"fit", "Fit, Fill"},
      {"flip", "Flip"},
      {"brightness", "Brightness, 25"},
      {"zoom", "Zoom, 1.0×"},
      {"panX", "Pan left or right, 0.00"},
      {"panY", "Pan up or down, 0.00"},
      {"lowLight", "Low-light boost"},
      {"filter", "None"},
  };
  for (const auto& [id, name] : cases) {
    // Uses findRow and checks for null, so a missing row stops the test with its id instead of
    // being dereferenced.
    const PanelRow* row = findRow(sections, QString::fromLatin1(id));
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(tavio::app::accessibleName(*row), QString::fromUtf8(name)) << id;
    // The same name must also be among the fields exported for the row, not just be returned by
    // the function.
    EXPECT_EQ(testsupport::fieldsOf(*row).value("accessibleName").toString(), QString::fromUtf8(name)) << id;
  }
}

}  // namespace
