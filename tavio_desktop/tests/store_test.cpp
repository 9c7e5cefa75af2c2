/*
 * Runs the settings store against real files in temporary directories and checks what it reads,
 * writes and tolerates. The fixture points QSettings at a fresh directory and gathers Qt warnings
 * in one process-wide list that SetUp empties. Most checks change a store, copy its file to a new
 * directory and read it back through a second store, so a value held in memory can't pass for a
 * saved one. Broken values come from a second QSettings on the same file or from raw text, and
 * those tests also check which warnings appear. The directory has to be chosen before a store is
 * opened.
 */
#include "store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using tavio::app::DeviceNames;
using tavio::app::OutputSettings;
using tavio::app::Store;

namespace {

// A function-local static, because the Qt handler is a plain function pointer and can't carry its
// own state. The list outlives a test, so SetUp and some table loops empty it.
std::vector<std::string>& warnings() {
  static std::vector<std::string> lines;
  return lines;
}

// Each warning as Qt prints it: the category once, then the text.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg) warnings().push_back(qFormatLogMessage(type, context, message).toStdString());
}

std::int64_t microsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Takes digits and lower-case letters only, which the caller's regular expression has checked.
// Each character shifts the sum by 36: "1a" gives 1 * 36 + 10 = 46.
std::int64_t fromBase36(const std::string& text) {
  std::int64_t n = 0;
  for (char c : text) n = n * 36 + (c <= '9' ? c - '0' : c - 'a' + 10);
  return n;
}

std::vector<std::string> presetNames(const tavio::app::Presets& presets) {
  std::vector<std::string> names;
  for (const auto& [name, settings] : presets) names.push_back(name);
  return names;
}

// The width tells one set from another. pipSource is set to 5 so that a reload, which gives -1,
// can be seen to drop it.
OutputSettings someSettings(int width) {
  return OutputSettings{}.copyWith({.width = width,
                                    .mirror = true,
                                    .crop = tavio::app::NormRect::zoom(2, 0.5, 0),
                                    .adjust = tavio::app::ImageAdjust{.gamma = 1.4, .filter = tavio::app::ColorLook::warm},
                                    .background = tavio::app::BackgroundEffect{.mode = tavio::app::BackgroundMode::blur},
                                    .pipSource = 5});
}

// Turns written settings into the ones expected after a reload, where pipSource comes back as -1.
// The argument is a copy, so the caller's settings stay unchanged.
OutputSettings withoutPip(OutputSettings settings) { return settings.copyWith({.pipSource = -1}); }

// Each test (and each table case) gets its own settings directory. QSettings resolves the user
// config directory only once per process, so besides XDG_CONFIG_HOME the fixture points QSettings
// itself at the new one.
class StoreTest : public testing::Test {
 public:
  void SetUp() override {
    useDirectory(newDirectory());
    previousHandler_ = qInstallMessageHandler(&collectWarnings);
    warnings().clear();
  }

  void TearDown() override { qInstallMessageHandler(previousHandler_); }

  QString newDirectory() {
    // A list builds each QTemporaryDir in place and doesn't move it later, as the type can't be
    // copied. The directories live as long as the fixture, so a store opened on an earlier one
    // still has its file.
    dirs_.emplace_back();
    EXPECT_TRUE(dirs_.back().isValid());
    return dirs_.back().path();
  }

  // Must run before a store is opened: QSettings::setPath affects only objects made afterwards, so
  // a store already open stays with its old file.
  void useDirectory(const QString& dir) {
    dir_ = dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
  }

  QString filePath() const { return dir_ + "/Tavio/Tavio.conf"; }

  std::string fileText() const {
    QFile file(filePath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << filePath().toStdString();
    return file.readAll().toStdString();
  }

  void writeFile(const std::string& text) {
    // QFile doesn't create missing directories, and in a fresh one no store may have written yet.
    QDir().mkpath(dir_ + "/Tavio");
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  unsigned fileMode() const {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(filePath()).constData(), &st), 0);
    // The mask removes the file type but keeps the setuid, setgid and sticky bits, so equality
    // with 0600 covers them too.
    return st.st_mode & 07777;
  }

  // Another writer of the same file, as an outside edit would be.
  void writeOutside(const char* key, const QVariant& value) {
    QSettings outside(filePath(), QSettings::IniFormat);
    outside.setValue(key, value);
    outside.sync();
  }

  // Copies the file to a directory QSettings has never seen and opens it there, so what the new
  // store reads can only have come from the disk.
  std::unique_ptr<Store> reopenFromDisk() {
    // Must be taken before useDirectory, because filePath follows dir_. Afterwards dir_ names the
    // copy: fileText, writeOutside and Store::open work on that file, while older stores keep
    // writing to the first.
    const QString source = filePath();
    useDirectory(newDirectory());
    EXPECT_TRUE(QDir().mkpath(dir_ + "/Tavio"));
    EXPECT_TRUE(QFile::copy(source, filePath()));
    return Store::open();
  }

  std::list<QTemporaryDir> dirs_;
  QString dir_;
  QtMessageHandler previousHandler_ = nullptr;
};

TEST_F(StoreTest, FirstOpenCreatesIdentityOnce) {
  const std::int64_t before = microsNow();
  auto store = Store::open();
  const std::int64_t after = microsNow();

  const std::string id = store->receiverId();
  const std::string pin = store->pin();
  std::smatch match;
  // Six digits, then the creation time in microseconds in base 36. The captured group is just the
  // time, which must lie between the two clock readings.
  ASSERT_TRUE(std::regex_match(id, match, std::regex("r-[0-9]{6}([0-9a-z]+)"))) << id;
  const std::int64_t created = fromBase36(match[1]);
  EXPECT_GE(created, before);
  EXPECT_LE(created, after);
  EXPECT_TRUE(std::regex_match(pin, std::regex("[0-9]{6}"))) << pin;

  const std::string text = fileText();
  EXPECT_NE(text.find("receiverId=" + id), std::string::npos) << text;
  EXPECT_NE(text.find("pin=" + pin), std::string::npos) << text;

  auto again = Store::open();
  EXPECT_EQ(again->receiverId(), id);
  EXPECT_EQ(again->pin(), pin);
  auto fromDisk = reopenFromDisk();
  EXPECT_EQ(fromDisk->receiverId(), id);
  EXPECT_EQ(fromDisk->pin(), pin);
}

TEST_F(StoreTest, EmptyStoreReadsDefaults) {
  auto store = Store::open();
  EXPECT_TRUE(store->requirePin());
  EXPECT_TRUE(store->trusted().empty());
  EXPECT_TRUE(store->deviceNames().empty());
  EXPECT_EQ(store->receiverName(), QSysInfo::machineHostName().toStdString());
  EXPECT_EQ(store->output(), OutputSettings{});
  EXPECT_TRUE(store->presets().empty());
  EXPECT_EQ(store->audioOutputId(), std::nullopt);
  EXPECT_EQ(store->overlayImagePath(), std::nullopt);
  EXPECT_EQ(store->backgroundImagePath(), std::nullopt);
  EXPECT_TRUE(store->closeToTray());
  EXPECT_TRUE(store->desktopNotifications());
  EXPECT_TRUE(store->vcamAutoStart());
  EXPECT_EQ(store->previewMode(), "quality");
  EXPECT_EQ(store->pairingMode(), "app");
  EXPECT_EQ(store->language(), std::nullopt);
  // A missing key is not a corrupt one, so nothing is logged.
  EXPECT_TRUE(warnings().empty());
}

TEST_F(StoreTest, OptionalTextsPersistAndAbsentRemovesTheKey) {
  // Pointers to members let one loop run four setter and getter pairs. The values include a comma,
  // a space and a non-ASCII letter, which must come back unchanged through the INI format's
  // quoting.
  struct Case {
    const char* key;
    void (Store::*set)(const std::optional<std::string>&);
    std::optional<std::string> (Store::*get)() const;
    std::string value;
  } cases[] = {
      {"audioOutputId", &Store::setAudioOutputId, &Store::audioOutputId, "alsa_output.usb-Headset-00.analog-stereo"},
      {"overlayImage", &Store::setOverlayImagePath, &Store::overlayImagePath, "/home/me/Pictures/logo, 2.png"},
      {"backgroundImage", &Store::setBackgroundImagePath, &Store::backgroundImagePath, "/home/me/Bilder/Büro.jpg"},
      {"language", &Store::setLanguage, &Store::language, "tr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The store in the next statement is a temporary that ends with it, so the value must be on
    // the disk by then.
    useDirectory(newDirectory());
    (Store::open().get()->*c.set)(c.value);
    auto store = reopenFromDisk();
    EXPECT_EQ((store.get()->*c.get)(), c.value);

    (store.get()->*c.set)(std::nullopt);
    EXPECT_EQ((store.get()->*c.get)(), std::nullopt);
    // An absent value must remove the key; an empty text left in its place would fail here.
    EXPECT_EQ(fileText().find(std::string(c.key) + "="), std::string::npos) << fileText();
    EXPECT_EQ((reopenFromDisk().get()->*c.get)(), std::nullopt);
  }
}

TEST_F(StoreTest, SwitchesAndTextsPersist) {
  struct Switch {
    void (Store::*set)(bool);
    bool (Store::*get)() const;
  } switches[] = {
      {&Store::setRequirePin, &Store::requirePin},
      {&Store::setCloseToTray, &Store::closeToTray},
      {&Store::setDesktopNotifications, &Store::desktopNotifications},
      {&Store::setVcamAutoStart, &Store::vcamAutoStart},
  };
  // These switches read true in an empty store, so the false round is the one that proves saving.
  for (bool value : {false, true}) {
    useDirectory(newDirectory());
    auto store = Store::open();
    for (const auto& s : switches) (store.get()->*s.set)(value);
    auto fromDisk = reopenFromDisk();
    for (const auto& s : switches) EXPECT_EQ((fromDisk.get()->*s.get)(), value);
  }

  auto store = Store::open();
  store->setReceiverName("Çağrı's desk, left");
  store->setPreviewMode("performance");
  store->setPairingMode("browser");
  auto fromDisk = reopenFromDisk();
  EXPECT_EQ(fromDisk->receiverName(), "Çağrı's desk, left");
  EXPECT_EQ(fromDisk->previewMode(), "performance");
  EXPECT_EQ(fromDisk->pairingMode(), "browser");
  // Anything else reads as the app's link.
  fromDisk->setPairingMode("carrier pigeon");
  EXPECT_EQ(reopenFromDisk()->pairingMode(), "app");
}

TEST_F(StoreTest, OutputIsStoredAsCompactJson) {
  auto store = Store::open();
  const OutputSettings settings = someSettings(1920);
  store->setOutput(settings);

  // Read through QSettings rather than as raw text, so the INI escapes are undone before the
  // comparison with the dump.
  const QString stored = QSettings(filePath(), QSettings::IniFormat).value("output").toString();
  EXPECT_EQ(stored.toStdString(), settings.toJson().dump());
  EXPECT_EQ(reopenFromDisk()->output(), withoutPip(settings));
}

TEST_F(StoreTest, TrustKeepsOrderWithoutDuplicates) {
  auto store = Store::open();
  // Written after the store was opened: trusted() must see the outside change, and the repeated x
  // keeps its first place.
  writeOutside("trusted", QStringList{"x", "y", "x"});
  EXPECT_EQ(store->trusted(), (std::vector<std::string>{"x", "y"}));

  store->trust("a");
  store->trust("y");
  store->trust("b");
  EXPECT_EQ(reopenFromDisk()->trusted(), (std::vector<std::string>{"x", "y", "a", "b"}));
}

TEST_F(StoreTest, ForgetDropsTrustAndName) {
  auto store = Store::open();
  store->trust("a");
  store->trust("b");
  store->rememberName("a", "Pixel");
  store->rememberName("b", "Galaxy");
  store->forget("a");
  auto fromDisk = reopenFromDisk();
  EXPECT_EQ(fromDisk->trusted(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(fromDisk->deviceNames(), (DeviceNames{{"b", "Galaxy"}}));
}

TEST_F(StoreTest, RememberNameReplacesSameNamedDevices) {
  // Names are trimmed and compared without regard to case, including non-ASCII letters. A device
  // that takes over a name removes the older entries with that name, and inherits trust if one of
  // them had it. A name that is blank after trimming becomes the device id.
  struct Case {
    const char* what;
    const char* namesBefore;
    // Inherited trust goes to the end: with A, D, C listed and B replacing A and C, D stays and B
    // is appended once, giving D, B. If B is listed already it isn't added again.
    QStringList trustedBefore;
    std::string deviceId, name;
    DeviceNames namesAfter;
    std::vector<std::string> trustedAfter;
  } cases[] = {
      {"same name, other case, spaces", R"({"A":"pixel"})", {"A"}, "B", "  Pixel  ", {{"B", "Pixel"}}, {"B"}},
      {"empty name", R"({"A":"Galaxy"})", {"A"}, "B", "", {{"A", "Galaxy"}, {"B", "B"}}, {"A"}},
      {"blank name", R"({"A":"Galaxy"})", {"A"}, "B", " \t\n ", {{"A", "Galaxy"}, {"B", "B"}}, {"A"}},
      {"renaming itself", R"({"A":"Pixel","C":"Moto"})", {"A"}, "A", "PIXEL", {{"A", "PIXEL"}, {"C", "Moto"}}, {"A"}},
      {"keeps its place", R"({"A":"One","B":"Two"})", {}, "A", "Uno", {{"A", "Uno"}, {"B", "Two"}}, {}},
      {"several replaced", R"({"A":"Pixel","C":"PIXEL","D":"Other"})", {"A", "D", "C"}, "B", "pixel",
       {{"D", "Other"}, {"B", "pixel"}}, {"D", "B"}},
      {"non-ASCII case", R"({"A":"ÖZGE'S PHONE"})", {"A"}, "B", "özge's phone", {{"B", "özge's phone"}}, {"B"}},
      {"already trusted", R"({"A":"Pixel"})", {"B", "A"}, "B", "pixel", {{"B", "pixel"}}, {"B"}},
      {"new name trusts nobody", R"({"A":"Pixel"})", {}, "B", "Nokia", {{"A", "Pixel"}, {"B", "Nokia"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useDirectory(newDirectory());
    auto store = Store::open();
    writeOutside("deviceNames", c.namesBefore);
    writeOutside("trusted", c.trustedBefore);
    store->rememberName(c.deviceId, c.name);
    auto fromDisk = reopenFromDisk();
    EXPECT_EQ(fromDisk->deviceNames(), c.namesAfter);
    EXPECT_EQ(fromDisk->trusted(), c.trustedAfter);
  }
  EXPECT_TRUE(warnings().empty());
}

TEST_F(StoreTest, RotatePinEmptiesTrustButKeepsNames) {
  auto store = Store::open();
  store->trust("a");
  store->trust("b");
  store->rememberName("a", "Pixel");
  const std::string pin = store->rotatePin();
  EXPECT_TRUE(std::regex_match(pin, std::regex("[0-9]{6}"))) << pin;
  auto fromDisk = reopenFromDisk();
  EXPECT_EQ(fromDisk->pin(), pin);
  EXPECT_TRUE(fromDisk->trusted().empty());
  EXPECT_EQ(fromDisk->deviceNames(), (DeviceNames{{"a", "Pixel"}}));
}

TEST_F(StoreTest, PresetsKeepTheirPlace) {
  auto store = Store::open();
  store->savePreset("Studio", someSettings(1920));
  store->savePreset("Night", someSettings(640));
  store->savePreset("Green", someSettings(1280));
  // Saving under an existing name replaces the settings in place, so Night stays second with width
  // 800.
  store->savePreset("Night", someSettings(800));
  {
    auto presets = reopenFromDisk()->presets();
    EXPECT_EQ(presetNames(presets), (std::vector<std::string>{"Studio", "Night", "Green"}));
    EXPECT_EQ(presets[1].second, withoutPip(someSettings(800)));
    EXPECT_EQ(presets[0].second, withoutPip(someSettings(1920)));
  }
  // reopenFromDisk has moved to a copy, so the store is opened again there; the old one would
  // delete from the first file and the next reload would miss it.
  store = Store::open();
  store->deletePreset("Studio");
  store->deletePreset("Absent");
  EXPECT_EQ(presetNames(reopenFromDisk()->presets()), (std::vector<std::string>{"Night", "Green"}));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(StoreTest, CorruptOutputGivesDefaultSettings) {
  // Broken text, an empty value, a cut-off object, JSON of another type and an object with wrongly
  // typed members all end in the defaults.
  const char* texts[] = {"not json", "", R"({"width":640)", "[1280,720]", R"("output")",
                         R"({"width":"640","fps":"60","height":null})"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    useDirectory(newDirectory());
    auto store = Store::open();
    writeOutside("output", text);
    const OutputSettings output = store->output();
    // The numbers pin the defaults themselves; comparing with OutputSettings{} alone would follow
    // along if they changed.
    EXPECT_EQ(output.width, 1280);
    EXPECT_EQ(output.height, 720);
    EXPECT_EQ(output.fps, 30);
    EXPECT_EQ(output, OutputSettings{});
  }
  // Unlike device names and presets, a corrupt output is dropped without a warning.
  EXPECT_TRUE(warnings().empty());
}

TEST_F(StoreTest, HandEditedFileIsReadTolerantly) {
  // Plain INI lines as a text editor leaves them: the comma makes QSettings read lists, the
  // unquoted braces are not JSON objects.
  writeFile(
      "[General]\n"
      "receiverId=r-012345abc\n"
      "pin=012345\n"
      "output=width: 640, height: 480\n"
      "deviceNames=[a, b]\n"
      "presets=not json\n");
  auto store = Store::open();
  // An identity already in the file is kept, and the PIN keeps its leading zero because it is
  // handled as text.
  EXPECT_EQ(store->receiverId(), "r-012345abc");
  EXPECT_EQ(store->pin(), "012345");
  EXPECT_EQ(store->output(), OutputSettings{});
  EXPECT_TRUE(store->deviceNames().empty());
  EXPECT_TRUE(store->presets().empty());
  // Each getter that meets a corrupt value logs once, in the order of the calls above.
  EXPECT_EQ(warnings(), (std::vector<std::string>{"tavio.controller: ignoring corrupt setting deviceNames",
                                                  "tavio.controller: ignoring corrupt setting presets"}));
}

TEST_F(StoreTest, CorruptDeviceNamesReadAsEmptyOrFiltered) {
  // A value that isn't a JSON object reads as empty with one warning. In an object only entries of
  // the wrong type are dropped: a and d are texts and stay, while the number, null and nested
  // object go, with a different warning.
  struct Case {
    const char* text;
    DeviceNames expected;
    std::string warning;
  } cases[] = {
      {"not json", {}, "tavio.controller: ignoring corrupt setting deviceNames"},
      {"", {}, "tavio.controller: ignoring corrupt setting deviceNames"},
      {R"(["a","b"])", {}, "tavio.controller: ignoring corrupt setting deviceNames"},
      {R"("a")", {}, "tavio.controller: ignoring corrupt setting deviceNames"},
      {R"({"a":"Pixel","b":7,"c":null,"d":"Galaxy","e":{"n":"x"}})", {{"a", "Pixel"}, {"d", "Galaxy"}},
       "tavio.controller: ignoring corrupt entries of setting deviceNames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    warnings().clear();
    useDirectory(newDirectory());
    auto store = Store::open();
    writeOutside("deviceNames", c.text);
    EXPECT_EQ(store->deviceNames(), c.expected);
    // The second read shows that reading doesn't repair the file: the bad value is still there and
    // is logged again.
    EXPECT_EQ(store->deviceNames(), c.expected);
    EXPECT_EQ(warnings(), (std::vector<std::string>{c.warning, c.warning}));

    // Writing over a corrupt value leaves a clean one.
    store->rememberName("z", "Moto");
    warnings().clear();
    DeviceNames expected = c.expected;
    expected.emplace_back("z", "Moto");
    EXPECT_EQ(reopenFromDisk()->deviceNames(), expected);
    EXPECT_TRUE(warnings().empty());
  }
}

TEST_F(StoreTest, CorruptPresetsReadAsEmptyOrFiltered) {
  struct Case {
    const char* text;
    // An empty object is a valid preset and takes the default width, so d gives 1280. Entries that
    // are arrays, texts or null are dropped one by one.
    std::vector<std::pair<std::string, int>> expected;  // name, width
    std::string warning;
  } cases[] = {
      {"not json", {}, "tavio.controller: ignoring corrupt setting presets"},
      {R"([{"width":640}])", {}, "tavio.controller: ignoring corrupt setting presets"},
      {R"(12)", {}, "tavio.controller: ignoring corrupt setting presets"},
      {R"({"a":{"width":640},"b":[1],"c":"x","d":{},"e":null})", {{"a", 640}, {"d", 1280}},
       "tavio.controller: ignoring corrupt entries of setting presets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    warnings().clear();
    useDirectory(newDirectory());
    auto store = Store::open();
    writeOutside("presets", c.text);
    std::vector<std::pair<std::string, int>> read;
    for (const auto& [name, settings] : store->presets()) read.emplace_back(name, settings.width);
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(warnings(), (std::vector<std::string>{c.warning}));

    store->savePreset("new", someSettings(320));
    warnings().clear();
    auto names = presetNames(reopenFromDisk()->presets());
    EXPECT_EQ(names.back(), "new");
    EXPECT_EQ(names.size(), c.expected.size() + 1);
    EXPECT_TRUE(warnings().empty());
  }
}

TEST_F(StoreTest, FileIsOwnerOnly) {
  struct Case {
    const char* what;
    // The first function runs with the directory ready and no store open; the second gets the open
    // store. The lambdas reach the fixture through a StoreTest reference, which works since its
    // members are public.
    std::function<void(StoreTest&)> before;
    std::function<void(StoreTest&, Store&)> change;
  } cases[] = {
      {"first open", [](StoreTest&) {}, [](StoreTest&, Store&) {}},
      {"a later write", [](StoreTest&) {}, [](StoreTest&, Store& s) { s.setReceiverName("Desk"); }},
      {"a later removal", [](StoreTest&) {}, [](StoreTest&, Store& s) { s.setLanguage(std::nullopt); }},
      {"a whole-value rewrite", [](StoreTest&) {},
       [](StoreTest&, Store& s) { s.savePreset("p", OutputSettings{}); }},
      {"an older readable file",
       [](StoreTest& t) {
         // The file is set to 0644 after this write, so opening the store must by itself narrow it
         // to the owner.
         t.writeFile("[General]\nreceiverId=r-1\npin=123456\n");
         ::chmod(QFile::encodeName(t.filePath()).constData(), 0644);
       },
       [](StoreTest&, Store&) {}},
      {"the file deleted behind our back", [](StoreTest&) {},
       [](StoreTest& t, Store& s) {
         // The next write has to create the file again, with 0600 and the new value in it.
         QFile::remove(t.filePath());
         s.setReceiverName("Desk");
         EXPECT_NE(t.fileText().find("receiverName=Desk"), std::string::npos);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useDirectory(newDirectory());
    c.before(*this);
    auto store = Store::open();
    c.change(*this, *store);
    EXPECT_EQ(fileMode(), 0600u);
  }
}

}  // namespace
