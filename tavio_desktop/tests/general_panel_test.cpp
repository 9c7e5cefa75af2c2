// The general panel: its rows decided from plain input (the camera's status line in its order, the
// one camera step offered, the settings and the version), and its model in front of a real
// controller whose native plug-in is answered in the test.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include "autostart.h"
#include "test_strings.h"
#include "controller_media_fixture.h"
#include "lumacast_ui/ui_strings.h"
#include "media_files.h"
#include "rows/general_panel.h"
#include "models/general_panel_model.h"
#include "rows/shortcuts.h"
#include "panel_rows_support.h"

using tavio::app::findRow;
using tavio::app::GeneralPanelInput;
using tavio::app::GeneralPanelModel;
using tavio::app::generalPanelSections;
using tavio::app::PanelRow;
using tavio::app::PanelSection;
using tavio::app::RowKind;
using tavio::app::VirtualCameraStatus;
using testsupport::rowIds;
using testsupport::rowOf;
namespace general_row = tavio::app::general_row;

namespace {

using testsupport::kEnglish;


// Sets the four flags that the tests vary and marks the camera as loaded in each case.
VirtualCameraStatus status(bool registered, bool running, bool connected, bool awaitingApproval) {
  VirtualCameraStatus vcam;
  vcam.loaded = true;
  vcam.registered = registered;
  vcam.running = running;
  vcam.connected = connected;
  vcam.awaitingApproval = awaitingApproval;
  return vcam;
}

TEST(GeneralPanelTest, TheCameraStatusLineTakesTheFirstThatHolds) {
  struct Case {
    VirtualCameraStatus vcam;
    const char* line;
    const char* step;  // the action row's id
  };
  // The first flag that holds decides, in this order: awaiting approval, not registered,
  // connected, running. So a camera that is connected but not registered still reads "Not
  // installed", and one that is connected but not running reads "In use by an app".
  const Case cases[] = {
      // Approval outranks everything, even a camera in use.
      {status(true, true, true, true), "Waiting for the camera driver – enter the administrator password",
       general_row::approveDriver},
      {status(false, false, false, true), "Waiting for the camera driver – enter the administrator password",
       general_row::approveDriver},
      {status(true, true, true, false), "In use by an app", general_row::uninstallCamera},
      {status(true, false, true, false), "In use by an app", general_row::uninstallCamera},
      {status(true, true, false, false), "Ready – pick \"Tavio Camera\" in your app", general_row::uninstallCamera},
      {status(true, false, false, false), "Virtual camera off", general_row::uninstallCamera},
      {status(false, true, true, false), "Not installed", general_row::installCamera},
      {status(false, false, false, false), "Not installed", general_row::installCamera},
  };
  for (const Case& c : cases) {
    GeneralPanelInput input;
    input.vcam = c.vcam;
    const auto sections = generalPanelSections(kEnglish, input);
    // The line is checked on its own and again as the subtitle of the camera row, so the two can't
    // drift apart.
    EXPECT_EQ(tavio::app::virtualCameraStatusLine(kEnglish, c.vcam), c.line);
    const PanelRow* camera = findRow(sections, general_row::virtualCamera);
    // The lines below read through this pointer, so a missing row has to end the test here.
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->title, "Tavio Camera");
    EXPECT_EQ(camera->subtitle, c.line);
    // The switch follows running alone, whatever the line says: it is on in the first case, which
    // waits for approval, and in the one that is running but not registered.
    EXPECT_EQ(camera->value, c.vcam.running);
    // The camera switch, the automatic start and a single step make three rows. The size check
    // ensures that two steps are never offered together in these cases.
    EXPECT_EQ(sections[0].rows.size(), 3u);
    EXPECT_EQ(sections[0].rows.back().id, c.step) << c.line;
  }
}

TEST(GeneralPanelTest, CameraStepsCarryTheirTexts) {
  GeneralPanelInput input;
  input.vcam = status(false, false, false, true);
  // Kept in a variable of its own because approve points into it and is read several times.
  // Changing input afterwards doesn't affect it.
  const auto waiting = generalPanelSections(kEnglish, input);
  const PanelRow* approve = findRow(waiting, general_row::approveDriver);
  EXPECT_EQ(approve->title, "Approve in the password prompt");
  EXPECT_EQ(approve->subtitle, "Waiting for the camera driver – enter the administrator password");
  EXPECT_EQ(approve->icon, "gear");
  // A registered camera offers its removal even while it is off. The sections built in the next
  // statement are temporary, so the row is read within that same statement.
  input.vcam = status(true, false, false, false);
  EXPECT_EQ(findRow(generalPanelSections(kEnglish, input), general_row::uninstallCamera)->title, "Uninstall Tavio Camera");
  input.vcam = status(false, false, false, false);
  EXPECT_EQ(findRow(generalPanelSections(kEnglish, input), general_row::installCamera)->title, "Install Tavio Camera");
}

// The help line is derived from the shortcuts the window installs, in both languages.
TEST(GeneralPanelTest, TheShortcutsHelpLineListsEveryShortcut) {
  // The expected lines use ordinary spaces, so that they can be read and edited here. The real
  // title has no-break spaces inside its entries.
  const std::pair<QString, const char*> cases[] = {
      {"en",
       "Ctrl+1…6 panels · Ctrl+Shift+S snapshot · Ctrl+R start or stop recording · F11 full screen · "
       "Esc close the panel or dialog · Ctrl+Q quit"},
      {"tr",
       "Ctrl+1…6 paneller · Ctrl+Shift+S fotoğraf · Ctrl+R kaydı başlat veya durdur · F11 tam ekran · "
       "Esc paneli veya pencereyi kapat · Ctrl+Q çık"},
  };
  for (const auto& [language, line] : cases) {
    const auto sections = generalPanelSections(lumacast::TavioStrings(language), {});
    const PanelRow* row = findRow(sections, general_row::shortcuts);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, RowKind::Text);
    // Turns the no-break spaces into ordinary ones for the comparison. The check after it uses the
    // untouched title: six entries have five dots between them, each with an ordinary space on
    // both sides, which makes 10. Any ordinary space inside an entry would raise that number and
    // let the line break there.
    EXPECT_EQ(QString(row->title).replace(QChar(0x00A0), QLatin1Char(' ')), QString::fromUtf8(line))
        << language.toStdString();
    // Lines break between entries only.
    EXPECT_EQ(row->title.count(QLatin1Char(' ')), 10) << language.toStdString();
  }
  // Every shortcut's keys appear in the line, the panels' run by its ends.
  const QString line = tavio::app::shortcutHelp(kEnglish);
  for (const tavio::app::Shortcut& shortcut : tavio::app::windowShortcuts()) {
    // The six panel shortcuts are folded into "Ctrl+1…6", so the keys of most of them don't appear
    // in the line by themselves.
    if (shortcut.action == tavio::app::ShortcutAction::openPanel) continue;
    EXPECT_TRUE(line.contains(shortcut.keys.toString(QKeySequence::NativeText))) << shortcut.keys.toString().toStdString();
  }
  // Six panels plus snapshot, recording, full screen, close and quit make 11. The check comes
  // before the indexing below, which needs at least six.
  ASSERT_EQ(tavio::app::windowShortcuts().size(), 11u);
  // The list starts with the panels in the order of their numbers, so index 5 belongs to Ctrl+6.
  EXPECT_EQ(tavio::app::windowShortcuts()[5].panel, "general");
  EXPECT_EQ(tavio::app::windowShortcuts()[5].keys, QKeySequence(QStringLiteral("Ctrl+6")));
}

TEST(GeneralPanelTest, SettingsFoldersAndVersion) {
  // The fields not set here keep their defaults, and some checks below rely on that: notifications
  // are on, starting at login is off, and the language is empty.
  GeneralPanelInput input;
  input.previewLossless = false;
  input.vcamAutoStart = false;
  input.closeToTray = true;
  input.version = "0.1.0";
  auto sections = generalPanelSections(kEnglish, input);
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(sections[0].title, "Virtual camera");
  EXPECT_EQ(sections[1].title, "General");
  EXPECT_EQ(sections[2].title, "Keyboard shortcuts");
  EXPECT_EQ(sections[3].title, "Recordings");
  EXPECT_EQ(sections[4].title, "About");
  // Fixes the order of the rows over all the sections. installCamera is among them because the
  // default camera status is not registered.
  EXPECT_EQ(rowIds(sections), (QStringList{"virtualCamera", "vcamAutoStart", "installCamera", "closeToTray",
                                        "desktopNotifications", "startAtLogin", "previewMode", "language",
                                        "shortcuts", "openRecordings", "openSnapshots", "about"}));
  EXPECT_EQ(findRow(sections, general_row::startAtLogin)->kind, RowKind::Switch);
  EXPECT_EQ(findRow(sections, general_row::startAtLogin)->title, "Start Tavio when I log in");
  EXPECT_EQ(findRow(sections, general_row::startAtLogin)->value, false);
  EXPECT_EQ(findRow(sections, general_row::vcamAutoStart)->value, false);
  EXPECT_EQ(findRow(sections, general_row::closeToTray)->value, true);
  EXPECT_EQ(findRow(sections, general_row::notifications)->kind, RowKind::Switch);
  EXPECT_EQ(findRow(sections, general_row::notifications)->title, "Notify me while the window is hidden");
  EXPECT_EQ(findRow(sections, general_row::notifications)->value, true);
  const PanelRow* preview = findRow(sections, general_row::previewMode);
  // The input holds a yes or no, while the row holds a named choice: false is "performance", and
  // true is "quality", as checked further down.
  EXPECT_EQ(preview->value, "performance");
  EXPECT_EQ(preview->subtitle, "Only the in-app preview. Tavio Camera stays full quality.");
  ASSERT_EQ(preview->options.size(), 2u);
  EXPECT_EQ(preview->options[0].value, "quality");
  EXPECT_EQ(preview->options[0].label, "Lossless");
  EXPECT_EQ(preview->options[1].label, "Performance");
  const PanelRow* language = findRow(sections, general_row::language);
  // An empty value stands for the system default, which is the first of the three options.
  EXPECT_EQ(language->value, QString());
  ASSERT_EQ(language->options.size(), 3u);
  EXPECT_EQ(language->options[0].label, "System default");
  EXPECT_EQ(language->options[1].value, "tr");
  EXPECT_EQ(language->options[1].label, "Türkçe");
  EXPECT_EQ(language->options[2].label, "English");
  EXPECT_EQ(findRow(sections, general_row::openRecordings)->title, "Record");
  EXPECT_EQ(findRow(sections, general_row::openSnapshots)->title, "Snapshot");
  const PanelRow* about = findRow(sections, general_row::about);
  EXPECT_EQ(about->kind, RowKind::Text);
  EXPECT_EQ(about->title, "Tavio 0.1.0");
  EXPECT_EQ(about->subtitle, "Tavio Camera: PipeWire camera · AI: OpenCV DNN");

  input.previewLossless = true;
  input.language = "tr";
  // Two languages play a part here: the string table decides the words on the rows, and
  // input.language only decides which option is selected. That is why the table changes the first
  // label to Turkish.
  sections = generalPanelSections(lumacast::TavioStrings("tr"), input);
  EXPECT_EQ(findRow(sections, general_row::previewMode)->value, "quality");
  EXPECT_EQ(findRow(sections, general_row::language)->value, "tr");
  EXPECT_EQ(findRow(sections, general_row::language)->options[0].label, "Sistem varsayılanı");
  EXPECT_EQ(findRow(sections, general_row::startAtLogin)->title, "Oturum açtığımda Tavio’yu başlat");
  input.startAtLogin = true;
  // Goes back to the English table with the other input unchanged, so only the new flag is under
  // test.
  EXPECT_EQ(findRow(generalPanelSections(kEnglish, input), general_row::startAtLogin)->value, true);
}

// Receives the file URLs the model asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public Q_SLOTS:
  // setUrlHandler looks this method up by its name at run time, so it has to be a slot taking one
  // URL. Renaming it here alone would still compile, but no URL would arrive.
  void open(const QUrl& url) { urls.push_back(url); }
};

class GeneralPanelModelTest : public ControllerMediaTest {
 protected:
  lumacast::UiStrings strings{QStringLiteral("en")};
};

TEST_F(GeneralPanelModelTest, RowsReachTheStoreTheControllerAndTheDesktop) {
  GeneralPanelModel model(*controller, strings);
  // Records each time the model announces a change, which is what tells a view to read the rows
  // again.
  QSignalSpy changed(&model, &GeneralPanelModel::changed);
  // Asks the model for its sections on each call, so a check sees the present state and not rows
  // from before the last change.
  const auto row = [&](const char* id) { return rowOf(model.sections(), QString::fromLatin1(id)); };
  // This line belongs to a camera that is registered but not running, so the fixture starts from
  // that state. It also explains why the step used below is the one that uninstalls.
  EXPECT_EQ(row(general_row::virtualCamera).subtitle, "Virtual camera off");
  // The version text is joined to the literal by the compiler, so the macro has to be a string
  // literal itself.
  EXPECT_EQ(row(general_row::about).title, "Tavio " PROJECT_VERSION_TEXT);

  model.set(general_row::vcamAutoStart, false);
  EXPECT_FALSE(store->vcamAutoStart());
  // At least one signal is required, but no exact number, so the model may announce a single
  // change more than once.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(row(general_row::vcamAutoStart).value, false);
  model.set(general_row::closeToTray, false);
  EXPECT_FALSE(store->closeToTray());
  EXPECT_EQ(row(general_row::closeToTray).value, false);
  model.set(general_row::notifications, false);
  EXPECT_FALSE(store->desktopNotifications());
  EXPECT_EQ(row(general_row::notifications).value, false);

  model.set(general_row::previewMode, "performance");
  // The plain switches above can be checked in the store right after set; the preview mode and the
  // language are waited for.
  ASSERT_TRUE(waitUntil([&] { return store->previewMode() == "performance"; }));
  EXPECT_EQ(row(general_row::previewMode).value, "performance");

  // "System default" removes the stored language.
  model.set(general_row::language, "tr");
  ASSERT_TRUE(waitUntil([&] { return store->language() == "tr"; }));
  model.set(general_row::language, QString());
  ASSERT_TRUE(waitUntil([&] { return !store->language(); }));
  EXPECT_EQ(row(general_row::language).value, QString());

  // Drops the calls recorded so far, so that the counts below start at zero.
  plugin.calls.clear();
  model.set(general_row::virtualCamera, true);
  ASSERT_TRUE(waitUntil([&] { return count("startVirtualCamera()") == 1; }));
  model.activate(general_row::uninstallCamera);
  ASSERT_TRUE(waitUntil([&] { return count("registerVirtualCamera()") == 1; }));
  // Installing and uninstalling share one plug-in call and differ only in this flag, so counting
  // the call would not tell them apart.
  EXPECT_FALSE(plugin.arguments["registerVirtualCamera"].asMap().find("install")->asBool());
  // The approval step is activated directly by its id. It isn't among the rows at this moment, and
  // the model acts on it all the same.
  model.activate(general_row::approveDriver);
  ASSERT_TRUE(waitUntil([&] { return count("loadCameraDriver()") == 1; }));

  // Each folder is made, then handed to the desktop as a file URL.
  UrlCatcher catcher;
  // Takes over all file URLs for the time being, so they come to the catcher and no file manager
  // opens during the test.
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  model.activate(general_row::openRecordings);
  model.activate(general_row::openSnapshots);
  // The handler is a local object, so it must be taken out before it goes out of scope. Otherwise
  // a later file URL would be sent to a destroyed object.
  QDesktopServices::unsetUrlHandler("file");
  // The loop below takes both entries by index, so their number has to be certain first.
  ASSERT_EQ(catcher.urls.size(), 2u);
  for (const auto& [url, location] : {std::pair{catcher.urls[0], QStandardPaths::MoviesLocation},
                                      std::pair{catcher.urls[1], QStandardPaths::PicturesLocation}}) {
    EXPECT_EQ(url, QUrl::fromLocalFile(tavio::app::mediaFolder(location)));
    EXPECT_TRUE(QDir(url.toLocalFile()).exists()) << url.toString().toStdString();
    // Both folders must lie inside the test's own directory, which shows that the run creates
    // nothing among the user's real videos and pictures.
    EXPECT_TRUE(url.toLocalFile().startsWith(dir.path())) << url.toString().toStdString();
  }
}

// The login switch writes an XDG autostart entry that desktop-file-validate accepts and that starts
// this very program minimised, and takes it away again.
TEST_F(GeneralPanelModelTest, StartAtLoginWritesAValidAutostartEntryAndRemovesIt) {
  GeneralPanelModel model(*controller, strings);
  const auto loginRow = [&] { return rowOf(model.sections(), QString::fromLatin1(general_row::startAtLogin)); };
  // The entry is expected below the test's directory, so switching it on doesn't change what
  // starts at the user's own login.
  const QString entry = dir.filePath("autostart/tavio.desktop");
  EXPECT_EQ(tavio::app::autostartEntryPath(), entry);
  // Makes sure that the file found later was written by the switch and wasn't there from the
  // start.
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_EQ(loginRow().value, false);

  model.set(general_row::startAtLogin, true);
  ASSERT_TRUE(QFile::exists(entry));
  // The row is read anew after the change and must agree with the file on disk.
  EXPECT_EQ(loginRow().value, true);
  QProcess validate;
  // Joins the error output to the normal one, so a single read gets everything that the validator
  // says.
  validate.setProcessChannelMode(QProcess::MergedChannels);
  validate.start(QStringLiteral("desktop-file-validate"), {entry});
  // Also fails when the validator can't be started, so desktop-file-validate has to be installed
  // where this test runs.
  ASSERT_TRUE(validate.waitForFinished(30000));
  EXPECT_EQ(validate.exitCode(), 0);
  // An exit code of 0 isn't enough here: hints and warnings count as failures too, so the output
  // must be empty.
  EXPECT_EQ(validate.readAll(), QByteArray());
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Split into lines so that contains compares whole lines. A key with extra text before or after
  // it would not match.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // The path is expected without quotes, which holds as long as the test program itself lies at a
  // path that needs none. Paths that do need them are covered by the next test.
  EXPECT_TRUE(lines.contains(QStringLiteral("Exec=") + QCoreApplication::applicationFilePath() + " --minimized"))
      << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));

  model.set(general_row::startAtLogin, false);
  // Switching off deletes the entry; it isn't kept and marked as disabled.
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_EQ(loginRow().value, false);
}

// A program whose path holds a space, a quote, a dollar, a backslash and a percent sign still gives
// a valid entry that desktop-file-validate reads.
TEST_F(GeneralPanelModelTest, AutostartEntryQuotesAnAwkwardProgramPath) {
  QString error;
  // After the C++ escapes the path reads /opt/my "apps"/$x\y/100%/tavio. It is passed to
  // setAutostart directly because the model's switch writes the path of the running program.
  // Nothing needs to exist at that path for the entry to be written.
  ASSERT_TRUE(tavio::app::setAutostart(true, QStringLiteral("/opt/my \"apps\"/$x\\y/100%/tavio"), &error))
      << error.toStdString();
  QProcess validate;
  validate.setProcessChannelMode(QProcess::MergedChannels);
  validate.start(QStringLiteral("desktop-file-validate"), {tavio::app::autostartEntryPath()});
  ASSERT_TRUE(validate.waitForFinished(30000));
  // Only the exit code decides here, and the validator's output is printed as an aid when it
  // fails. The read happens just then, so nothing is taken from the process on success.
  EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
  // Removing needs no program path, so an empty one is passed. The entry's place doesn't depend on
  // the program.
  ASSERT_TRUE(tavio::app::setAutostart(false, QString(), &error));
  EXPECT_FALSE(tavio::app::autostartEnabled());
}

}  // namespace

#include "general_panel_test.moc"
