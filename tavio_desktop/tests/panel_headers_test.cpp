// Section headers as the panels show them: every panel's real rows, in English and Turkish, with
// the headers that only repeat their first row's title left out and every row kept as it was; and
// a panel model showing its rows that way.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "test_strings.h"
#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "rows/audio_panel.h"
#include "rows/camera_panel.h"
#include "rows/connection_panel.h"
#include "rows/effects_panel.h"
#include "models/effects_panel_model.h"
#include "rows/general_panel.h"
#include "rows/image_panel.h"
#include "panel_rows_support.h"

namespace {

using testsupport::kEnglish;
using testsupport::kTurkish;

using tavio::app::PanelSection;
using tavio::app::withoutRepeatedHeaders;
using testsupport::sectionTitles;


// A phone that offers every camera control, and a second one for picture in picture.
tavio::app::CameraPanelInput twoPhones() {
  lumacast::DeviceCaps caps;
  caps.lenses = {{.id = "back", .facing = lumacast::LensFacing::back}};
  caps.zoom = lumacast::NumRange{1, 8};
  caps.focusPoint = caps.focusLock = caps.manualFocus = true;
  caps.exposureLock = caps.shutter = true;
  caps.exposureBias = lumacast::NumRange{-2, 2};
  caps.iso = lumacast::NumRange{50, 3200};
  caps.whiteBalanceLock = true;
  caps.whiteBalanceKelvin = lumacast::NumRange{2500, 8000};
  // All three modes are set to manual, to go with the manual controls offered in the capabilities
  // above.
  lumacast::CameraSettings manual;
  manual.focusMode = lumacast::FocusMode::manual;
  manual.exposureMode = lumacast::ExposureMode::manual;
  manual.whiteBalanceMode = lumacast::WhiteBalanceMode::manual;
  tavio::app::CameraPanelInput input;
  input.phones = {{.slot = 0, .name = "Pixel", .active = true, .rendererReady = true, .textureId = 4},
                  {.slot = 1, .name = "iPhone", .rendererReady = true, .textureId = 5}};
  // Pairs what the camera can do with how it is set; the panel's rows are built from both.
  input.activeCamera = tavio::app::PanelCamera{caps, manual};
  return input;
}

// Blur, chroma key and an overlay image at once. The expected headers equal those of the default
// input, so turning effects on must not bring a header back.
tavio::app::EffectsPanelInput everyEffect() {
  tavio::app::EffectsPanelInput input;
  input.output.background.mode = tavio::app::BackgroundMode::blur;
  input.output.chroma.enabled = true;
  input.overlayImage = "/home/me/badge.png";
  return input;
}

tavio::app::AudioPanelInput withPhone() {
  tavio::app::AudioPanelInput input;
  input.phone = tavio::app::AudioPanelPhone{.stereoMic = true};
  return input;
}

TEST(PanelHeadersTest, AHeaderThatRepeatsItsFirstRowIsLeftOutAndEveryRowStays) {
  // `built` holds the sections as the panel makes them, `shown` the titles expected afterwards. A
  // header left out stays in the list as "", so both keep the same length and positions.
  struct Case {
    const char* panel;
    std::vector<PanelSection> built;
    QStringList shown;  // the headers left, in order
  };
  // Looks up the expected title in the same string table the panel uses, so the Turkish cases hold
  // no translations of their own and a reworded text doesn't break them.
  const auto t = [](const lumacast::TavioStrings& s, const char* key) { return s.t(QString::fromLatin1(key)); };
  const Case cases[] = {
      {"camera", tavio::app::cameraPanelSections(kEnglish, twoPhones()),
       {"Devices", "Picture in picture", "Phone camera", "", "", "", ""}},
      {"image", tavio::app::imagePanelSections(kEnglish, {}), {"Output", "Crop", "Image", "Filter", "Presets"}},
      {"effects", tavio::app::effectsPanelSections(kEnglish, {}), {"", "", "", "Overlay", ""}},
      {"effects, every one on", tavio::app::effectsPanelSections(kEnglish, everyEffect()), {"", "", "", "Overlay", ""}},
      {"audio", tavio::app::audioPanelSections(kEnglish, withPhone()), {"Phone", ""}},
      {"general", tavio::app::generalPanelSections(kEnglish, {}),
       {"Virtual camera", "General", "Keyboard shortcuts", "Recordings", "About"}},
      {"connection", tavio::app::connectionPanelSections(kEnglish, {}), {"Connection", "USB", "Statistics"}},
      {"effects in Turkish", tavio::app::effectsPanelSections(kTurkish, {}), {"", "", "", t(kTurkish, "overlay"), ""}},
      {"camera in Turkish", tavio::app::cameraPanelSections(kTurkish, twoPhones()),
       {t(kTurkish, "devices"), t(kTurkish, "pip"), t(kTurkish, "phoneCamera"), "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    const std::vector<PanelSection> shown = withoutRepeatedHeaders(c.built);
    EXPECT_EQ(sectionTitles(shown), c.shown);
    // The loop below indexes both lists with one counter, so a section lost or added has to end
    // the test here.
    ASSERT_EQ(shown.size(), c.built.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].rows, c.built[i].rows) << i;
      // Only a header its first row repeats goes, and none that is left is repeated.
      const bool repeated = !c.built[i].rows.empty() && c.built[i].title == c.built[i].rows.front().title;
      // An equality, so it fails both when a repeated header stays and when a distinct one goes. A
      // section "Crop" whose first row is also "Crop" must come out untitled, while with a first
      // row "Left" it must keep its title. A section without rows repeats nothing.
      EXPECT_EQ(shown[i].title.isEmpty(), repeated || c.built[i].title.isEmpty()) << i;
    }
  }
}

class PanelHeadersModelTest : public ControllerMediaTest {
 protected:
  // English, so that the model's titles can be compared with sections built from kEnglish.
  lumacast::UiStrings strings{QStringLiteral("en")};
};

TEST_F(PanelHeadersModelTest, APanelModelShowsItsRowsWithoutRepeatedHeaders) {
  tavio::app::EffectsPanelModel model(*controller, strings);
  // The expected rows are built from the controller's own current output and timelapse, so the
  // comparison doesn't depend on what their defaults are.
  EXPECT_EQ(
      model.sections(),
      withoutRepeatedHeaders(tavio::app::effectsPanelSections(
          kEnglish, {.output = controller->output().requested(), .timelapse = controller->output().timelapse()})));
  // The comparison above would also hold if withoutRepeatedHeaders changed nothing, since both
  // sides go through it. These two literals pin down that the header is gone while the row with
  // the title is still there.
  EXPECT_EQ(model.sections()[0].title, "");
  EXPECT_EQ(model.sections()[0].rows[0].title, "Background");
  // Rebuilt on a change, the same way.
  QSignalSpy changed(&model, &tavio::app::EffectsPanelModel::changed);
  // The spy above is in place before the change, so a signal sent at once is counted too.
  model.set("background", "blur");
  ASSERT_TRUE(waitUntil([&] { return changed.count() >= 1; }));
  EXPECT_EQ(sectionTitles(model.sections()).first(), "");
  // The "blur" row that now follows the mode shows that the rows really were rebuilt, and not just
  // the old ones read again.
  EXPECT_EQ(testsupport::rowIds(model.sections()[0]), (QStringList{"background", "blur"}));
}

}  // namespace
