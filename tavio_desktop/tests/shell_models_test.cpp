// The window's models in front of a real controller with real phones over WebSocket: the rail
// and side panel, notice bars, the phone list's change signals, notice texts and the tray menu.
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "models/connection_panel_model.h"
#include "rows/notice_text.h"
#include "models/phone_list_model.h"
#include "models/shell_model.h"
#include "models/stage_model.h"
#include "rows/stage_text.h"
#include "rows/tray_menu.h"
#include "panel_rows_support.h"

using namespace std::chrono_literals;
using tavio::app::Notice;
using tavio::app::PhoneListModel;
using tavio::app::ShellModel;
using testsupport::await;
using testsupport::hasRow;
using testsupport::rowOf;
using testsupport::TestPhone;
using testsupport::waitUntil;

namespace {

// Builds the texts for the given language code anew on each call, so one test can mix languages.
QString noticeIn(const char* language, Notice notice) {
  return tavio::app::noticeText(lumacast::TavioStrings(QString::fromLatin1(language)), notice);
}

TEST(NoticeTextTest, DetailFollowsAnEnDashExceptForConnectedTo) {
  const QVariantMap pixel{{"name", "Pixel"}};
  // The name already comes in through the arguments, so the equal detail is left out instead of
  // being shown twice.
  EXPECT_EQ(noticeIn("en", {"connectedTo", pixel, false, QString("Pixel")}), "Connected to Pixel");
  // The name takes its place inside the translated sentence, here at the front.
  EXPECT_EQ(noticeIn("tr", {"connectedTo", pixel, false, std::nullopt}), "Pixel bağlı");
  EXPECT_EQ(noticeIn("en", {"disconnected", {}, false, QString("Pixel")}), "Disconnected \u2013 Pixel");
  // Without a detail the dash is left out too.
  EXPECT_EQ(noticeIn("en", {"badPin", {}, true, std::nullopt}), "Wrong PIN");
  EXPECT_EQ(noticeIn("en", {"snapshotFailed", {}, true, QString("disk full")}), "Snapshot failed \u2013 disk full");
  // A key without a text shows the key itself.
  EXPECT_EQ(noticeIn("en", {"noSuchKey", {}, false, QString("x")}), "noSuchKey \u2013 x");
}

// Turns separators into "--", so that one list comparison covers the texts, their order and the
// grouping.
QStringList labels(const std::vector<tavio::app::TrayMenuItem>& items) {
  QStringList out;
  for (const auto& item : items) out << (item.separator() ? QStringLiteral("--") : item.label);
  return out;
}

TEST(TrayMenuTest, EntriesFollowTheFlagsAndTheLanguage) {
  const lumacast::TavioStrings en(QStringLiteral("en"));
  EXPECT_EQ(labels(tavio::app::trayMenuItems(en, false, false)),
            (QStringList{"Show Tavio", "--", "Virtual camera", "Record", "Snapshot", "--", "Quit"}));
  const auto recording = tavio::app::trayMenuItems(en, true, true);
  // Positions count the separators, so 2 is the virtual camera and 3 the recording entry.
  // Recording changes the label, while the camera keeps its label and gets a check mark.
  EXPECT_EQ(recording[3].label, "Stop recording");
  EXPECT_TRUE(recording[2].checkable);
  EXPECT_TRUE(recording[2].checked);
  const auto turkish = labels(tavio::app::trayMenuItems(lumacast::TavioStrings(QStringLiteral("tr")), false, false));
  EXPECT_EQ(turkish.size(), 7);
  // Positions 1 and 5 are separators and the same in both languages. The other entries only have
  // to differ from English, so a reworded translation does not break the test.
  for (int i : {0, 2, 3, 4, 6}) EXPECT_NE(turkish[i], labels(tavio::app::trayMenuItems(en, false, false))[i]) << i;
}

// update returns whether the menu has to be built again. The first call says yes even though both
// flags are off, because nothing has been built yet; after that, only a difference from the
// previous pair counts.
TEST(TrayMenuTest, RebuiltOnlyWhenAFlagChanges) {
  tavio::app::TrayMenuFlags flags;
  EXPECT_TRUE(flags.update(false, false));  // the first build
  EXPECT_FALSE(flags.update(false, false));
  EXPECT_TRUE(flags.update(false, true));
  EXPECT_FALSE(flags.update(false, true));
  EXPECT_TRUE(flags.update(true, true));
}

// Puts window models in front of the fixture's controller, with one set of texts for them all. A
// test passes both to each model it builds and then checks the model against the controller or the
// store.
class ShellModelTest : public testsupport::ControllerFixture {
 protected:
  void prepare() override {
    // The stored language and the texts are set separately; both are English, as the expected
    // labels are.
    store->setLanguage("en");
    strings = std::make_unique<lumacast::UiStrings>(QStringLiteral("en"));
  }

  // The models built in a test use this same object, so changing its language here has to reach
  // them.
  std::unique_ptr<lumacast::UiStrings> strings;
};

// Reads one field from every rail button, in rail order. Booleans come out as "true" and "false",
// so the selection can be compared as a list like the keys and labels.
QStringList railKeys(const ShellModel& shell, const char* field) {
  QStringList out;
  for (const QVariant& button : shell.rail()) out << button.toMap().value(QString::fromLatin1(field)).toString();
  return out;
}

TEST_F(ShellModelTest, RailOpensAndClosesOnePanelAtATime) {
  ShellModel shell(*controller, *strings);
  EXPECT_EQ(railKeys(shell, "key"), (QStringList{"camera", "image", "effects", "audio", "connection", "general"}));
  EXPECT_EQ(railKeys(shell, "label"), (QStringList{"Camera", "Image", "Effects", "Audio", "Connection", "General"}));
  EXPECT_EQ(shell.openPanel(), "camera");
  EXPECT_EQ(railKeys(shell, "selected"), (QStringList{"true", "false", "false", "false", "false", "false"}));

  shell.pressRail("camera");  // open at start: the first press closes it
  EXPECT_EQ(shell.openPanel(), "");
  EXPECT_EQ(railKeys(shell, "selected").count("true"), 0);
  EXPECT_EQ(shell.panelTitle(), "Camera");  // still shown while the panel slides shut
  shell.pressRail("camera");
  EXPECT_EQ(shell.openPanel(), "camera");
  // Another button switches panels directly; the open one does not have to be closed first.
  shell.pressRail("connection");
  EXPECT_EQ(shell.openPanel(), "connection");
  EXPECT_EQ(shell.panelTitle(), "Connection");
  EXPECT_EQ(railKeys(shell, "selected"), (QStringList{"false", "false", "false", "false", "true", "false"}));

  // Created after the presses above, so that it counts only what the language change causes.
  QSignalSpy changed(&shell, &ShellModel::changed);
  strings->setLanguage("tr");
  EXPECT_GE(changed.count(), 1);
  // The expected title is looked up instead of written out; the next check makes sure that it
  // really is no longer the English one.
  EXPECT_EQ(shell.panelTitle(), strings->t("connection"));
  EXPECT_NE(shell.panelTitle(), "Connection");
}

// The keyboard's way: a panel's shortcut opens it and leaves it open; Escape closes it, the title
// staying while it slides shut.
TEST_F(ShellModelTest, ShortcutsOpenAPanelAndEscapeClosesIt) {
  ShellModel shell(*controller, *strings);
  QSignalSpy changed(&shell, &ShellModel::changed);
  shell.showPanel("image");
  EXPECT_EQ(shell.openPanel(), "image");
  // Unlike a second press on the rail, a second shortcut does not close the panel, and as nothing
  // changes it sends no signal.
  shell.showPanel("image");
  EXPECT_EQ(shell.openPanel(), "image");
  EXPECT_EQ(changed.count(), 1);
  shell.closePanel();
  EXPECT_EQ(shell.openPanel(), "");
  EXPECT_EQ(shell.panelTitle(), "Image");
  shell.closePanel();
  // One signal for opening and one for the first close; closing what is already closed adds none.
  EXPECT_EQ(changed.count(), 2);
  shell.showPanel("general");
  EXPECT_EQ(shell.shownPanel(), "general");
  EXPECT_EQ(railKeys(shell, "selected"), (QStringList{"false", "false", "false", "false", "false", "true"}));
}

TEST_F(ShellModelTest, NoticesShowOneAtATimeForThreeSecondsWhileOnScreen) {
  ShellModel shell(*controller, *strings);
  // A refused hello is a real error notice from the controller.
  TestPhone wrong;
  ASSERT_TRUE(wrong.open(controller->phones().port()));
  // The answer to the phone is not needed here, only the notice that the refusal raises.
  wrong.hello("intruder", store->pin() == "000000" ? "111111" : "000000", "Guess");
  ASSERT_TRUE(waitUntil([&] { return shell.noticeShown(); }));
  EXPECT_EQ(shell.noticeText(), "Wrong PIN \u2013 Guess");
  EXPECT_TRUE(shell.noticeError());

  // The text and the error flag both have to change, or the new notice would keep the look of the
  // old one.
  shell.showNotice("second", false);  // replaces the first at once
  EXPECT_EQ(shell.noticeText(), "second");
  EXPECT_FALSE(shell.noticeError());
  // The limit is well above the three seconds a notice stays, so a slow computer does not fail the
  // test.
  EXPECT_TRUE(waitUntil([&] { return !shell.noticeShown(); }, 10s));

  // Off screen, notices are dropped.
  shell.setOnScreen(false);
  TestPhone again;
  ASSERT_TRUE(again.open(controller->phones().port()));
  again.hello("intruder", store->pin() == "000000" ? "111111" : "000000", "Guess");
  // That something does not appear cannot be waited for, so the test gives it a fixed half second.
  testsupport::pump(500ms);
  EXPECT_FALSE(shell.noticeShown());
}

TEST_F(ShellModelTest, PhoneListSignalsOnlyTheRowsThatChanged) {
  PhoneListModel phones(*controller);
  ShellModel shell(*controller, *strings);
  // The spies are set up before the first phone joins, so the counts below cover the whole life of
  // the list.
  QSignalSpy inserted(&phones, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&phones, &QAbstractItemModel::rowsRemoved);
  QSignalSpy dataChanged(&phones, &QAbstractItemModel::dataChanged);
  // Reads through index and role, as a view would.
  const auto nameAt = [&](int row) { return phones.data(phones.index(row), PhoneListModel::NameRole).toString(); };
  const auto activeAt = [&](int row) { return phones.data(phones.index(row), PhoneListModel::ActiveRole).toBool(); };

  auto a = join("a", "Pixel");
  auto b = join("b", "iPhone");
  ASSERT_TRUE(waitUntil([&] { return phones.rowCount() == 2 && activeAt(0); }));
  // One insertion per phone: the list grows row by row instead of being rebuilt.
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(nameAt(0), "Pixel");
  EXPECT_EQ(nameAt(1), "iPhone");
  EXPECT_EQ(phones.data(phones.index(1), PhoneListModel::SlotRole).toInt(), 1);
  EXPECT_EQ(shell.phoneCount(), 2);

  // Making the second phone active changes two rows, and only their active flags.
  testsupport::pump(300ms);
  // The short wait before this lets changes left over from joining arrive, so that they are not
  // counted with the switch.
  dataChanged.clear();
  await(controller->phones().setActive(controller->phones().slots()[1]));
  ASSERT_TRUE(waitUntil([&] { return activeAt(1); }));
  EXPECT_FALSE(activeAt(0));
  QSet<int> rows;
  // A dataChanged signal carries the first index, the last index and the changed roles, in that
  // order.
  for (const auto& signal : dataChanged) {
    const auto roles = signal.at(2).value<QList<int>>();
    // Other values of a phone may change at the same time; those signals are not part of this
    // check.
    if (!roles.contains(PhoneListModel::ActiveRole)) continue;
    // The first and last row are equal, so each signal speaks for a single row.
    EXPECT_EQ(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
    rows.insert(signal.at(0).toModelIndex().row());
  }
  // Row 0 lost the active flag and row 1 gained it; a set is used because the order of the two
  // does not matter.
  EXPECT_EQ(rows, (QSet<int>{0, 1}));
  for (const auto& signal : dataChanged) {
    EXPECT_FALSE(signal.at(2).value<QList<int>>().contains(PhoneListModel::NameRole));
  }

  // The first phone leaving removes its row alone.
  a->socket().close();
  ASSERT_TRUE(waitUntil([&] { return phones.rowCount() == 1; }));
  ASSERT_EQ(removed.count(), 1);
  // Argument 0 is the parent index, so the first removed row is argument 1.
  EXPECT_EQ(removed.first().at(1).toInt(), 0);
  // The second phone moves up to row 0 without being inserted again, which the unchanged count of
  // 2 below confirms.
  EXPECT_EQ(nameAt(0), "iPhone");
  EXPECT_EQ(inserted.count(), 2);
}

// Finds the role number by its name, as the bar's view does with role names, and returns the keys
// in the order of the bar.
QStringList controlKeys(tavio::app::StageModel& stage) {
  QAbstractItemModel* bar = stage.controlBar();
  QStringList keys;
  for (int i = 0; i < bar->rowCount(); ++i) keys << bar->data(bar->index(i, 0), bar->roleNames().key("key")).toString();
  return keys;
}

TEST_F(ShellModelTest, StageShowsTheWaitingCardThenDrivesTheShownPhone) {
  tavio::app::StageModel stage(*controller, *strings);
  EXPECT_TRUE(stage.waiting());
  EXPECT_EQ(stage.pairingUri(), controller->phones().pairingUri());
  EXPECT_TRUE(stage.pinRequired());
  EXPECT_EQ(stage.pinLine(), tavio::app::pinInGroups(controller->phones().pin()));
  // The card lists at most three addresses, however many the computer has.
  EXPECT_LE(stage.addressLines().size(), 3);
  await(controller->phones().setRequirePin(false));
  EXPECT_EQ(stage.pinLine(), "No PIN needed");
  await(controller->phones().setRequirePin(true));
  // Without a phone there is nothing to control, so the bar is empty.
  EXPECT_EQ(stage.controlBar()->rowCount(), 0);

  auto phone = join("a", "Pixel");
  ASSERT_TRUE(waitUntil([&] { return !stage.waiting(); }));
  EXPECT_EQ(stage.pill()->name(), "Pixel");
  const QStringList keys = controlKeys(stage);
  // The bar may hold more than these; apart from the first entry, checked below, the order is left
  // open.
  for (const char* key : {"virtualCamera", "record", "snapshot", "mute", "pause", "mirror", "rotate", "torch"}) {
    EXPECT_TRUE(keys.contains(key)) << key;
  }
  EXPECT_EQ(keys.first(), "virtualCamera");

  // Phone controls go to the phone as one-key patches or actions.
  stage.press("torch");
  const auto torch = phone->waitFor("control");
  ASSERT_TRUE(torch);
  // Searched in the dumped text, so the test does not depend on where in the message the patch
  // sits.
  EXPECT_NE(torch->dump().find("\"torch\":true"), std::string::npos) << torch->dump();
  stage.press("switchCamera");
  const auto lens = phone->waitFor("action");
  ASSERT_TRUE(lens);
  // The button's key and the action sent to the phone have different names.
  EXPECT_EQ((*lens)["name"], "nextLens");

  // A click on the picture: nothing while the phone offers no focus point, one patch once it does.
  stage.focusAt(160, 90, 640, 360);
  // Waits out the given time, since a click without a focus point must not send anything.
  EXPECT_FALSE(phone->waitFor("control", 500));
  // The phone reports its abilities in a state message; here the focus point is the one that
  // matters, so settings and lenses stay empty.
  phone->sendJson({{"t", "state"},
                   {"settings", nlohmann::ordered_json::object()},
                   {"caps", {{"lenses", nlohmann::ordered_json::array()}, {"focusPoint", true}}}});
  // The click has to come after the report has arrived, or it would be dropped like the one
  // before.
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().front()->caps().focusPoint; }));
  stage.focusAt(160, 90, 640, 360);
  const auto focus = phone->waitFor("control");
  ASSERT_TRUE(focus);
  // The click is sent as a share of the picture: 160 of 640 and 90 of 360 are both 0.25.
  EXPECT_NE(focus->dump().find("\"focusPoint\":[0.25,0.25]"), std::string::npos) << focus->dump();

  // Mirror and rotate change the output the user asked for.
  stage.press("mirror");
  EXPECT_TRUE(waitUntil([&] { return controller->output().requested().mirror; }));
  stage.press("rotate");
  // One press turns the output by a quarter, from 0 to 90 degrees.
  EXPECT_TRUE(waitUntil([&] { return controller->output().requested().rotation == 90; }));
  EXPECT_TRUE(stage.mirror());

  // One phone has no phone buttons; two have one each, and the second can be chosen.
  EXPECT_TRUE(stage.phoneButtons().isEmpty());
  auto second = join("b", "iPhone");
  ASSERT_TRUE(waitUntil([&] { return stage.phoneButtons().size() == 2; }));
  EXPECT_EQ(stage.phoneButtons()[1].toMap().value("name").toString(), "iPhone");
  // The second phone's arrival leaves the first one selected.
  EXPECT_TRUE(stage.phoneButtons()[0].toMap().value("selected").toBool());
  stage.choosePhone(1);
  EXPECT_TRUE(waitUntil([&] { return stage.phoneButtons()[1].toMap().value("selected").toBool(); }));
  // The choice has to reach the controller and not just the look of the buttons.
  EXPECT_EQ(controller->phones().active(), controller->phones().slots()[1]);
  EXPECT_EQ(stage.pill()->name(), "iPhone");
}

TEST_F(ShellModelTest, ConnectionPanelChoosesBetweenAppAndBrowser) {
  tavio::app::ConnectionPanelModel panel(*controller, *strings);
  EXPECT_EQ(panel.pairingMode(), "app");
  QSignalSpy header(&panel, &tavio::app::ConnectionPanelModel::headerChanged);
  panel.setPairingMode("browser");
  // Link and certificate text change together, but the header is announced once.
  EXPECT_EQ(header.count(), 1);
  EXPECT_EQ(store->pairingMode(), "browser");
  EXPECT_EQ(panel.pairingUri(), controller->phones().browserUri());
  panel.copyLink();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), controller->phones().browserUri());
  const QString fingerprint = controller->phones().certificateFingerprint();
  EXPECT_EQ(panel.certificateLine(),
            "Your browser will warn about the receiver\u2019s own certificate once. Its fingerprint: " +
                fingerprint.left(23) + "\u2026");
  EXPECT_TRUE(panel.certificateLineFull().endsWith(fingerprint));
  panel.copyFingerprint();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), fingerprint);

  // The choice outlives the panel; back to the app's link.
  tavio::app::ConnectionPanelModel again(*controller, *strings);
  // The new panel was never told the mode, so it must have read it from the store.
  EXPECT_EQ(again.pairingMode(), "browser");
  again.setPairingMode("app");
  EXPECT_EQ(again.pairingUri(), controller->phones().pairingUri());
  again.copyLink();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), controller->phones().pairingUri());
}

TEST_F(ShellModelTest, ConnectionPanelActsOnTheController) {
  tavio::app::ConnectionPanelModel panel(*controller, *strings);
  EXPECT_EQ(panel.pairingUri(), controller->phones().pairingUri());
  EXPECT_EQ(panel.pinLine(), "PIN  " + tavio::app::pinInGroups(controller->phones().pin()));

  // The switch turns the PIN off: the line says so and the new-PIN row goes.
  panel.set("requirePin", false);
  // The switch only starts the change, so the store is waited for before the panel is read.
  ASSERT_TRUE(waitUntil([&] { return !store->requirePin(); }));
  EXPECT_EQ(panel.pinLine(), "No PIN needed");
  EXPECT_FALSE(hasRow(panel.sections(), "newPin"));
  // Turned on again because the new-PIN row, used next, exists only while a PIN is required.
  panel.set("requirePin", true);
  ASSERT_TRUE(waitUntil([&] { return store->requirePin(); }));
  const QString oldPin = controller->phones().pin();
  panel.activate("newPin");
  ASSERT_TRUE(waitUntil([&] { return controller->phones().pin() != oldPin; }));

  // The name row asks for the dialog; only a name with more than spaces renames.
  QSignalSpy asked(&panel, &tavio::app::ConnectionPanelModel::renameRequested);
  panel.activate("receiverName");
  EXPECT_EQ(asked.count(), 1);
  const std::string before = store->receiverName();
  // A name of spaces alone is ignored; the next one is stored without its outer spaces.
  panel.rename("   ");
  panel.rename("  Desk ");
  ASSERT_TRUE(waitUntil([&] { return store->receiverName() == "Desk"; }));
  // The row is waited for on its own, as it may follow the store a little later.
  ASSERT_TRUE(waitUntil([&] { return rowOf(panel.sections(), "receiverName").subtitle == "Desk"; }));
  // Shows that the receiver did not start out as "Desk", so the wait above saw a real change.
  EXPECT_NE(before, "Desk");

  // A phone that paired is saved and can be forgotten; while it is active its link is listed.
  auto phone = join("phone-1", "Pixel");
  ASSERT_TRUE(waitUntil([&] { return hasRow(panel.sections(), "forget:phone-1"); }));
  EXPECT_EQ(rowOf(panel.sections(), "forget:phone-1").title, "Pixel");
  ASSERT_TRUE(waitUntil([&] { return controller->phones().active() != nullptr; }));
  // Counted while the phone is active, because its link rows belong to this last section.
  EXPECT_EQ(panel.sections().back().rows.size(), 8u);
  panel.activate("forget:phone-1");
  ASSERT_TRUE(waitUntil([&] { return store->trusted().empty(); }));
  // The phone is still connected, but its row depends on being saved, so it goes with the trust.
  EXPECT_FALSE(hasRow(panel.sections(), "forget:phone-1"));
}

}  // namespace

