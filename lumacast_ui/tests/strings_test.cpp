// The string tables, their lookup and placeholders, the language choice, and the QML-facing
// object's texts following a language change.
#include <QMetaProperty>
#include <QSet>

#include <gtest/gtest.h>

#include "lumacast_ui/tavio_strings.h"
#include "lumacast_ui/ui_strings.h"

namespace {

using lumacast::lookUpText;
using lumacast::resolveLanguage;
using lumacast::StringTable;
using lumacast::TavioStrings;
using lumacast::UiStrings;

// Each call builds a fresh TavioStrings, so no language or state carries over between checks. No
// arguments are passed, so placeholders such as {name} stay in the text that comes back.
QString english(const QString& key) { return TavioStrings(QStringLiteral("en")).t(key); }
QString turkish(const QString& key) { return TavioStrings(QStringLiteral("tr")).t(key); }

// Pins the key list itself. A new key needs its place in the list below, and the count of 204
// raised here and in TextsFollowTheLanguage, which expects one text per key.
TEST(StringsTest, KeysAreTheListedOnesInTheirOrder) {
  const QStringList expected = {
      // Shell and notices.
      "camera", "image", "effects", "audio", "connection", "general", "connectedTo", "disconnected",
      "badPin", "versionMismatch", "busy", "snapshotSaved", "snapshotFailed", "recordingSaved",
      "recordFailed", "vcamFailed", "segmenterFailed", "audioOutputFailed", "microphoneFailed",
      // Stage.
      "appTagline", "waitingTitle", "waitingBody", "pin", "address", "usbHint", "iosUsbHint",
      "frameTapMissing", "virtualCameraOn", "virtualCameraOff", "record", "stopRecording", "snapshot",
      "mute", "unmute", "pause", "resume", "mirror", "rotate", "switchCamera", "torch", "latency",
      "bitrate", "battery", "wifi", "usb", "hotspot", "unknown",
      // Connection panel.
      "pinOff", "pairPhoneApp", "pairBrowser", "browserCertificate", "copyLink", "browserLinkLine", "usbBrowserLinkLine",
      "fingerprintLine", "computerName", "refresh", "requirePin", "requirePinHint", "newPin", "hotspotHint",
      "adbMissing", "usbReady", "trustedDevices", "forget", "stats", "transport", "codec", "inputFps",
      "outputFps", "processing", "resolution", "cancel", "save",
      // Camera panel.
      "devices", "noPhones", "activeSource", "disconnect", "pip", "pipSource", "none", "phoneCamera",
      "lens", "frameRate", "profile", "orientation", "landscape", "portrait", "dimScreen", "zoom",
      "focus", "exposure", "whiteBalance", "iso", "shutter", "auto", "locked", "manual", "tapToFocus",
      "front", "back",
      // Image and effects panels.
      "output", "outputSize", "fit", "fitFill", "fitFit", "fitStretch", "flip", "crop", "brightness",
      "contrast", "saturation", "gamma", "temperature", "tint", "hue", "sharpness", "vignette",
      "lowLight", "reset", "filter", "filterStrength", "filter_none", "filter_mono", "filter_sepia",
      "filter_vivid", "filter_warm", "filter_cool", "filter_fade", "filter_noir", "filter_chrome",
      "filter_invert", "presets", "savePreset", "presetName", "delete", "background", "bgNone",
      "bgBlur", "bgReplace", "bgColor", "chooseImage", "chromaKey", "threshold", "smoothness", "spill",
      "beauty", "autoFrame", "overlay", "remove", "timeLapse", "imageFiles",
      // Audio and general panels.
      "phone", "micMuted", "stereo", "sampleRate", "monitorAudio", "micOutput", "micOutputHint",
      "systemDefault", "apply", "installBlackHole", "blackHoleMissing", "virtualCamera", "tavioCamera",
      "vcamInUse", "vcamIdle", "vcamNotInstalled", "vcamAwaitingApproval", "openSystemSettings",
      "vcamInstall", "vcamUninstall", "vcamAutoStart", "closeToTray", "desktopNotifications", "startAtLogin", "previewMode", "previewModeHint",
      "previewQuality", "previewPerformance", "language", "turkish", "english", "recordings", "openFolder", "about",
      "aboutDetail",
      // Tray menu.
      "show", "quit",
      // Placeholder caption.
      "vcamWaiting",
      // Keyboard shortcuts and screen readers' names.
      "keyboardShortcuts", "shortcutPanels", "shortcutSnapshot", "shortcutRecord", "shortcutFullScreen",
      "shortcutClose", "shortcutQuit", "startRecording", "recordingElapsed", "savingRecording", "muteMicrophone",
      "unmuteMicrophone", "panHorizontal", "panVertical"};
  const QStringList& keys = TavioStrings::keys();
  EXPECT_EQ(keys.size(), 204);
  // A set drops duplicates, so a key listed twice makes it smaller than the list. The comparison
  // with the expected list would miss that if the same key were doubled there too.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 204);
  // The lists are compared element by element, so a key that only moved fails as well.
  EXPECT_EQ(keys, expected);
}

// Turkish falls back to English for a key it lacks, so a Turkish text equal to the English one
// would hide a missing row: only "Wi‑Fi", the camera's product name and the languages' own names
// read the same in both.
TEST(StringsTest, EveryKeyHasItsOwnTextInBothLanguages) {
  // These four are required to be equal and the others to differ, so a new text that rightly reads
  // the same in both languages has to be added here.
  const QStringList sameInBoth{"wifi", "tavioCamera", "turkish", "english"};
  for (const QString& key : TavioStrings::keys()) {
    const QString en = english(key), tr = turkish(key);
    EXPECT_FALSE(en.isEmpty()) << key.toStdString();
    // A key found in no table comes back as its own text, so getting the key back means the row is
    // missing. The comparison is case-sensitive: "Camera" for the key "camera" passes.
    EXPECT_NE(en, key) << key.toStdString();
    // This fails only when both tables lack the key. A row missing from the Turkish table alone
    // yields the English text, which the comparison of the two languages below catches.
    EXPECT_NE(tr, key) << key.toStdString();
    if (sameInBoth.contains(key)) {
      EXPECT_EQ(tr, en);
    } else {
      EXPECT_NE(tr, en) << key.toStdString() << ": " << tr.toStdString();
    }
  }
}

// Pins exact wording for chosen keys, placeholders left unfilled. Two keys may share a text:
// "record" and "save" are both "Kaydet" in Turkish, and only a key's own two languages have to
// differ.
TEST(StringsTest, TellingRowsInBothLanguages) {
  struct Row {
    const char* key;
    const char* english;
    const char* turkish;
  };
  for (const Row& row : {
           Row{"connectedTo", "Connected to {name}", "{name} bağlı"},
           Row{"usbReady", "USB ready: {count} Android device(s)", "USB hazır: {count} Android cihaz"},
           Row{"waitingBody", "Open Tavio on your phone and scan this code, or pick this computer from the list.",
               "Telefonda Tavio’yu açıp bu kodu okut veya listeden bu bilgisayarı seç."},
           Row{"vcamIdle", "Ready – pick \"Tavio Camera\" in your app", "Hazır – uygulamanda \"Tavio Camera\"yı seç"},
           Row{"chromaKey", "Chroma key", "Yeşil perde"},
           Row{"wifi", "Wi\u2011Fi", "Wi\u2011Fi"},
           Row{"record", "Record", "Kaydet"},
           Row{"save", "Save", "Kaydet"},
           Row{"vcamWaiting", "Waiting for connection…", "Bağlantı bekleniyor…"},
           // The Linux steps in place of the macOS places.
           Row{"vcamAwaitingApproval", "Waiting for the camera driver – enter the administrator password",
               "Kamera sürücüsü bekleniyor – yönetici parolasını gir"},
           Row{"micOutputHint", "Pick \"Tavio Microphone\" to use the phone as a system microphone.",
               "Telefonu sistem mikrofonu yapmak için \"Tavio Microphone\"u seç."},
           Row{"installBlackHole", "Create Tavio Microphone", "Tavio Microphone’u oluştur"},
       }) {
    // The expected texts are UTF-8 bytes in plain char literals. They have to be decoded as such,
    // or letters like ğ and ş and the ellipsis would not match.
    EXPECT_EQ(english(row.key), QString::fromUtf8(row.english)) << row.key;
    EXPECT_EQ(turkish(row.key), QString::fromUtf8(row.turkish)) << row.key;
  }
}

// Guards characters that are easily swapped for look-alikes when a text is edited. Each row checks
// one character in one key, so "hotspotHint" has two rows, one for the hyphen and one for the
// apostrophe.
TEST(StringsTest, TypographicCharactersWhereTheTextsUseThem) {
  const QChar ellipsis(0x2026), enDash(0x2013), apostrophe(0x2019), nonBreakingHyphen(0x2011);
  struct Mark {
    const char* key;
    QChar character;
    bool inEnglish;
    bool inTurkish;
  };
  for (const Mark& mark : {
           Mark{"vcamWaiting", ellipsis, true, true},
           Mark{"chooseImage", ellipsis, true, true},
           Mark{"wifi", nonBreakingHyphen, true, true},
           Mark{"hotspotHint", nonBreakingHyphen, true, true},
           Mark{"hotspotHint", apostrophe, true, false},
           Mark{"frameTapMissing", enDash, true, true},
           Mark{"adbMissing", enDash, true, true},
           Mark{"vcamIdle", enDash, true, true},
           Mark{"vcamAwaitingApproval", enDash, true, true},
           Mark{"versionMismatch", apostrophe, false, true},
           Mark{"show", apostrophe, false, true},
       }) {
    // Comparing with the flag rather than expecting true lets a row demand absence too: "show"
    // must have the apostrophe in Turkish and must not have it in English.
    EXPECT_EQ(english(mark.key).contains(mark.character), mark.inEnglish) << mark.key;
    EXPECT_EQ(turkish(mark.key).contains(mark.character), mark.inTurkish) << mark.key;
  }
  // No plain three dots or plain hyphen stand in for them.
  EXPECT_FALSE(english("vcamWaiting").contains(QStringLiteral("...")));
  // The non-breaking hyphen U+2011 is a different character from the ASCII hyphen, so a correct
  // "Wi‑Fi" contains no '-'.
  EXPECT_FALSE(english("wifi").contains(QLatin1Char('-')));
  // Looks for the whole word rather than a bare hyphen, which leaves the rest of this longer text
  // free to use ordinary hyphens.
  EXPECT_FALSE(turkish("hotspotHint").contains(QStringLiteral("Wi-Fi")));
}

TEST(StringsTest, PlaceholdersAreReplacedInTheArgumentsOrder) {
  // QVariantMap is sorted by key, so the order in which arguments are applied is the alphabetical
  // order of their names, not the order they are written in.
  const QVariantMap phone{{"name", "Pixel 8"}};
  EXPECT_EQ(TavioStrings("en").t("connectedTo", phone), "Connected to Pixel 8");
  EXPECT_EQ(TavioStrings("tr").t("connectedTo", phone), "Pixel 8 bağlı");
  // The value is an int here: arguments need not be strings, and 2 is inserted as "2".
  EXPECT_EQ(TavioStrings("en").t("usbReady", {{"count", 2}}), "USB ready: 2 Android device(s)");
  EXPECT_EQ(TavioStrings("tr").t("usbReady", {{"count", 2}}), "USB hazır: 2 Android cihaz");

  // Without its argument a placeholder stays; an argument the text lacks changes nothing.
  EXPECT_EQ(TavioStrings("en").t("connectedTo"), "Connected to {name}");
  EXPECT_EQ(TavioStrings("en").t("connectedTo", {{"count", 3}}), "Connected to {name}");

  // A key in neither table comes back as it is, its placeholders still filled in.
  EXPECT_EQ(TavioStrings("tr").t("{name} joined {where}", phone), "Pixel 8 joined {where}");
  EXPECT_EQ(TavioStrings("en").t("noSuchKey"), "noSuchKey");

  // Every occurrence is replaced, and a value's own placeholder is filled by a later argument.
  EXPECT_EQ(TavioStrings("en").t("{a}{a}{b}", {{"a", "{b}"}, {"b", "x"}}), "xxx");
}

// The language code is matched whole and case-sensitively, so even "TR" and "tr_TR" give English.
// Reducing a system locale to "tr" is the work of resolveLanguage, and its result is what belongs
// here.
TEST(StringsTest, OnlyTrExactlyIsTurkish) {
  for (const char* code : {"de", "en", "", "TR", "tr_TR", "tr-TR", "fr"}) {
    for (const QString& key : TavioStrings::keys()) {
      // ASSERT ends the test at the first mismatch. With seven codes and 204 keys, a broken match
      // could otherwise report up to 1428 failures.
      ASSERT_EQ(TavioStrings(code).t(key), english(key)) << code << " " << key.toStdString();
    }
  }
  // The loop only compares one lookup with another. These literals tie the result to real wording
  // and show that "tr" still selects the other table.
  EXPECT_EQ(TavioStrings("de").t("chromaKey"), "Chroma key");
  EXPECT_EQ(TavioStrings("tr").t("chromaKey"), "Yeşil perde");
}

// Uses two tiny tables so that the fallback can be seen, which the real ones, complete in both
// languages, cannot show.
TEST(StringsTest, TurkishWithoutAKeyFallsBackToEnglishThenToTheKey) {
  const StringTable en{{"a", "English a"}, {"b", "English {x}"}};
  const StringTable tr{{"a", "Türkçe a"}};
  EXPECT_EQ(lookUpText("tr", en, tr, "a", {}), "Türkçe a");
  // Key b is missing from the Turkish table, so the English "English {x}" is taken, and its
  // placeholder is filled after the fallback.
  EXPECT_EQ(lookUpText("tr", en, tr, "b", {{"x", "b"}}), "English b");
  EXPECT_EQ(lookUpText("tr", en, tr, "c", {}), "c");
  // The Turkish table has this key too, but a language other than "tr" does not consult it.
  EXPECT_EQ(lookUpText("de", en, tr, "a", {}), "English a");
}

TEST(StringsTest, LanguageResolution) {
  struct Case {
    // Empty when no language has been stored; only then does the system's locale decide.
    std::optional<QString> stored;
    const char* system;
    const char* resolved;
  };
  // A stored choice wins over the system, even an unsupported one: "de" on a tr_TR system gives
  // "en", not "tr". Without a stored choice, both "tr_TR" and "tr" give "tr", and the other
  // locales here, including the empty one and "C", give "en".
  for (const Case& c : {
           Case{QString("tr"), "en_US", "tr"},
           Case{QString("en"), "tr_TR", "en"},
           Case{std::nullopt, "tr_TR", "tr"},
           Case{std::nullopt, "en-GB", "en"},
           Case{std::nullopt, "tr", "tr"},
           Case{std::nullopt, "de_DE", "en"},
           Case{QString("de"), "tr_TR", "en"},
           Case{std::nullopt, "", "en"},
           Case{std::nullopt, "C", "en"},
       }) {
    EXPECT_EQ(resolveLanguage(c.stored, c.system), c.resolved)
        << c.stored.value_or("(none)").toStdString() << " / " << c.system;
  }
}

TEST(UiStringsTest, TextsFollowTheLanguage) {
  UiStrings strings(QStringLiteral("en"));
  int changes = 0;
  // A lambda connected without a context object runs directly inside the emit, so the count is
  // already right when a setter returns and no event loop is needed.
  QObject::connect(&strings, &UiStrings::changed, [&changes] { ++changes; });

  // Read as QML reads it: through the properties.
  QVariantMap texts = strings.property("texts").toMap();
  EXPECT_EQ(texts.size(), 204);
  EXPECT_EQ(texts.value("camera").toString(), "Camera");
  EXPECT_EQ(texts.value("vcamWaiting").toString(), english("vcamWaiting"));

  // Sets the property by name through the meta-object. If it were not writable nothing would be
  // emitted, and the count below would stay 0.
  strings.setProperty("language", QStringLiteral("tr"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(strings.language(), "tr");
  texts = strings.property("texts").toMap();
  EXPECT_EQ(texts.size(), 204);
  for (const QString& key : TavioStrings::keys()) EXPECT_EQ(texts.value(key).toString(), turkish(key));
  EXPECT_EQ(strings.t("connectedTo", {{"name", "iPhone"}}), "iPhone bağlı");

  // The same language again is no change.
  strings.setLanguage(QStringLiteral("tr"));
  EXPECT_EQ(changes, 1);

  QString viaMeta;
  const QVariantMap pixel{{"name", "Pixel"}};
  // The method is looked up by name and argument types at run time. The call returns false if t is
  // not exposed to the meta-object or its signature differs, and viaMeta would then hold nothing
  // worth comparing.
  ASSERT_TRUE(QMetaObject::invokeMethod(&strings, "t", Q_RETURN_ARG(QString, viaMeta),
                                        Q_ARG(QString, QStringLiteral("connectedTo")), Q_ARG(QVariantMap, pixel)));
  EXPECT_EQ(viaMeta, "Pixel bağlı");

  strings.setLanguage(QStringLiteral("en"));
  // One signal for each real change: en to tr, then tr to en. The repeated "tr" in between added
  // none.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(strings.texts().value("camera").toString(), "Camera");
}

}  // namespace
