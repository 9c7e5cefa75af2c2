// The camera panel model in front of a real controller with phones over WebSocket and faked media:
// the phone rows choose and disconnect phones, the second camera changes the requested output,
// and each kind of control reaches the phone as a one-key patch.
#include <QSignalSpy>

#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "rows/camera_panel.h"
#include "models/camera_panel_model.h"
#include "panel_rows_support.h"

using tavio::app::CameraPanelModel;
using tavio::app::PanelRow;
using testsupport::hasRow;
using testsupport::labelsOf;

namespace {

class CameraPanelModelTest : public ControllerMediaTest {
 protected:
  lumacast::UiStrings strings{QStringLiteral("en")};
};

// The row as it stands, or an empty row while it is not there (rows come and go while waiting).
PanelRow rowNamed(const CameraPanelModel& model, const QString& id) {
  const PanelRow* row = tavio::app::findRow(model.sections(), id);
  return row ? *row : PanelRow{};
}

TEST_F(CameraPanelModelTest, PhoneRowsAndTheSecondCameraReachTheController) {
  CameraPanelModel model(*controller, strings);
  EXPECT_EQ(model.sections().size(), 1u);
  auto a = joinWithStream("a");
  auto b = joinWithStream("b");
  ASSERT_TRUE(waitUntil(
      [&] { return controller->phones().slots().size() == 2 && controller->phones().slots()[1]->textureId(); }));
  const auto first = controller->phones().slots()[0];
  const auto second = controller->phones().slots()[1];
  ASSERT_EQ(controller->phones().active(), first);
  ASSERT_TRUE(waitUntil([&] { return labelsOf(rowNamed(model, "pipSource")) == QStringList{"None", "b"}; }));
  EXPECT_TRUE(rowNamed(model, tavio::app::phoneRowId(first->slot()))
                  .subtitle
                  .endsWith(" ms \u00b7 Active source"));
  EXPECT_EQ(rowNamed(model, tavio::app::phoneRowId(second->slot())).title, "b");

  // The second camera: the other phone's texture, then back to none; a source not offered is ignored.
  const double texture = static_cast<double>(*second->textureId());
  model.set("pipSource", texture);
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().pipSource == *second->textureId(); }));
  EXPECT_TRUE(waitUntil([&] { return rowNamed(model, "pipSource").value == texture; }));
  model.set("pipSource", 99);
  model.set("pipSource", static_cast<double>(*first->textureId()));  // the active phone itself
  testsupport::pump(300ms);
  EXPECT_EQ(controller->output().requested().pipSource, *second->textureId());
  model.set("pipSource", -1);
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().pipSource == -1; }));

  // Clicking the second phone's row makes it active.
  model.activate(tavio::app::phoneRowId(second->slot()));
  ASSERT_TRUE(waitUntil([&] { return controller->phones().active() == second; }));
  EXPECT_TRUE(waitUntil([&] {
    return rowNamed(model, tavio::app::phoneRowId(second->slot()))
        .subtitle
        .endsWith("Active source");
  }));

  // A language change rebuilds the rows.
  QSignalSpy changed(&model, &CameraPanelModel::changed);
  strings.setLanguage("tr");
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(model.sections().front().title, "Cihazlar");

  // The first phone's disconnect button ends its session with "kicked".
  model.activate(tavio::app::disconnectId(first->slot()));
  const auto bye = a->waitFor("bye");
  ASSERT_TRUE(bye);
  EXPECT_EQ((*bye)["reason"], "kicked");
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().size() == 1; }));
  EXPECT_EQ(controller->phones().slots().front(), second);
  EXPECT_TRUE(waitUntil([&] { return !hasRow(model.sections(), "pipSource"); }));
}

TEST_F(CameraPanelModelTest, EachKindOfControlSendsItsOneKeyPatch) {
  CameraPanelModel model(*controller, strings);
  auto phone = joinWithStream("a");
  phone->sendJson({{"t", "state"},
                   {"settings", nlohmann::ordered_json::object()},
                   {"caps",
                    {{"lenses", {{{"id", "0"}, {"kind", "main"}}, {{"id", "2"}, {"kind", "ultraWide"}}}},
                     {"maxResolution", "p1080"},
                     {"zoom", {1, 8}},
                     {"manualFocus", true},
                     {"shutter", true}}}});
  ASSERT_TRUE(waitUntil([&] { return labelsOf(rowNamed(model, "lensId")).size() == 2; }));
  EXPECT_EQ(labelsOf(rowNamed(model, "lensId")), (QStringList{"Back", "Back \u00b7 ultraWide"}));
  EXPECT_EQ(labelsOf(rowNamed(model, "resolution")), (QStringList{"360p", "480p", "720p", "1080p"}));

  struct Case {
    const char* id;
    QVariant value;
    nlohmann::json patch;
  };
  const Case cases[] = {
      {"lensId", "2", {{"lensId", "2"}}},                                  // drop-down
      {"landscape", false, {{"landscape", false}}},                        // segmented choice
      {"torch", true, {{"torch", true}}},                                  // switch
      {"zoom", 2.5, {{"zoom", 2.5}}},                                      // slider
      {"exposureMode", "manual", {{"exposureMode", "manual"}}},            // mode choice
      {"shutter", std::log2(1.0 / 8000), {{"shutterSeconds", 0.000125}}},  // the log scale's left end
  };
  for (const Case& c : cases) {
    model.set(QString::fromLatin1(c.id), c.value);
    const auto control = phone->waitFor("control");
    ASSERT_TRUE(control) << c.id;
    EXPECT_EQ((*control)["patch"], c.patch) << control->dump();
  }

  // Each patch shows at once, before the phone confirms it: the shutter row appeared with the
  // manual mode and reads its new time.
  ASSERT_TRUE(waitUntil([&] { return rowNamed(model, "shutter").valueText == "1/8000"; }));
  EXPECT_EQ(rowNamed(model, "zoom").valueText, "2.5\u00d7");
  EXPECT_EQ(rowNamed(model, "lensId").value, "2");
  EXPECT_EQ(rowNamed(model, "landscape").value, false);

  // Ids and values that fit no control send nothing.
  model.set("resolution", "8K");
  model.set("tapToFocus", true);
  EXPECT_FALSE(phone->waitFor("control", 500));
}

}  // namespace
