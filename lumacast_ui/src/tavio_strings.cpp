// The interface's keys with their English texts, and the lookup in the compiled translations.
#include "lumacast_ui/tavio_strings.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QTranslator>
#include <QtGlobal>

#include <array>
#include <map>

namespace lumacast {

namespace {

// Every key, grouped by the screen that shows it, each under its English text: lupdate reads the
// "//%" line as the source text of the id, translators see it in translations/tavio_<code>.ts and
// the build compiles it into the English catalogue. A new key is one entry here, then
// `cmake --build build --target update_translations` gives it to every translation file. The
// dash in "Wi‑Fi" is a non-breaking hyphen (U+2011), so it never breaks across lines.
constexpr std::array kKeys = std::to_array<const char*>({
    // Rail and notices.
    //% "Camera"
    QT_TRID_NOOP("camera"),
    //% "Image"
    QT_TRID_NOOP("image"),
    //% "Effects"
    QT_TRID_NOOP("effects"),
    //% "Audio"
    QT_TRID_NOOP("audio"),
    //% "Connection"
    QT_TRID_NOOP("connection"),
    //% "General"
    QT_TRID_NOOP("general"),
    //% "Connected to {name}"
    QT_TRID_NOOP("connectedTo"),
    //% "Disconnected"
    QT_TRID_NOOP("disconnected"),
    //% "Wrong PIN"
    QT_TRID_NOOP("badPin"),
    //% "Please update Tavio on both devices"
    QT_TRID_NOOP("versionMismatch"),
    //% "This computer is busy"
    QT_TRID_NOOP("busy"),
    //% "Snapshot saved"
    QT_TRID_NOOP("snapshotSaved"),
    //% "Snapshot failed"
    QT_TRID_NOOP("snapshotFailed"),
    //% "Recording saved"
    QT_TRID_NOOP("recordingSaved"),
    //% "Recording could not start"
    QT_TRID_NOOP("recordFailed"),
    //% "Virtual camera could not start"
    QT_TRID_NOOP("vcamFailed"),
    //% "AI effects could not start"
    QT_TRID_NOOP("segmenterFailed"),
    //% "Could not switch the audio device"
    QT_TRID_NOOP("audioOutputFailed"),
    //% "Could not create Tavio Microphone"
    QT_TRID_NOOP("microphoneFailed"),

    // Stage: waiting card, control bar and status pill.
    //% "Your phone, your webcam."
    QT_TRID_NOOP("appTagline"),
    //% "Connect a phone"
    QT_TRID_NOOP("waitingTitle"),
    //% "Open Tavio on your phone and scan this code, or pick this computer from the list."
    QT_TRID_NOOP("waitingBody"),
    //% "PIN"
    QT_TRID_NOOP("pin"),
    //% "Address"
    QT_TRID_NOOP("address"),
    //% "USB: enable USB debugging (Android) and keep the cable connected."
    QT_TRID_NOOP("usbHint"),
    //% "iPhone over USB: turn on Personal Hotspot and connect the cable."
    QT_TRID_NOOP("iosUsbHint"),
    //% "Frame tap unavailable – virtual camera receives no video."
    QT_TRID_NOOP("frameTapMissing"),
    //% "Virtual camera on"
    QT_TRID_NOOP("virtualCameraOn"),
    //% "Virtual camera off"
    QT_TRID_NOOP("virtualCameraOff"),
    //% "Record"
    QT_TRID_NOOP("record"),
    //% "Stop recording"
    QT_TRID_NOOP("stopRecording"),
    //% "Snapshot"
    QT_TRID_NOOP("snapshot"),
    //% "Mute"
    QT_TRID_NOOP("mute"),
    //% "Unmute"
    QT_TRID_NOOP("unmute"),
    //% "Pause"
    QT_TRID_NOOP("pause"),
    //% "Resume"
    QT_TRID_NOOP("resume"),
    //% "Mirror"
    QT_TRID_NOOP("mirror"),
    //% "Rotate"
    QT_TRID_NOOP("rotate"),
    //% "Switch camera"
    QT_TRID_NOOP("switchCamera"),
    //% "Torch"
    QT_TRID_NOOP("torch"),
    //% "Latency"
    QT_TRID_NOOP("latency"),
    //% "Bitrate"
    QT_TRID_NOOP("bitrate"),
    //% "Battery"
    QT_TRID_NOOP("battery"),
    //% "Wi‑Fi"
    QT_TRID_NOOP("wifi"),
    //% "USB"
    QT_TRID_NOOP("usb"),
    //% "Hotspot"
    QT_TRID_NOOP("hotspot"),
    //% "Unknown"
    QT_TRID_NOOP("unknown"),

    // Connection panel.
    //% "No PIN needed"
    QT_TRID_NOOP("pinOff"),
    //% "Phone app"
    QT_TRID_NOOP("pairPhoneApp"),
    //% "Browser"
    QT_TRID_NOOP("pairBrowser"),
    //% "Your browser will warn about the receiver’s own certificate once. Its fingerprint: {fingerprint}"
    QT_TRID_NOOP("browserCertificate"),
    //% "Copy link"
    QT_TRID_NOOP("copyLink"),
    //% "Browser: {link}"
    QT_TRID_NOOP("browserLinkLine"),
    //% "Browser over USB: {link}"
    QT_TRID_NOOP("usbBrowserLinkLine"),
    //% "Certificate fingerprint (SHA-256): {fingerprint}"
    QT_TRID_NOOP("fingerprintLine"),
    //% "Computer name"
    QT_TRID_NOOP("computerName"),
    //% "Refresh"
    QT_TRID_NOOP("refresh"),
    //% "Require PIN"
    QT_TRID_NOOP("requirePin"),
    //% "Off: any phone on this network can connect without a PIN."
    QT_TRID_NOOP("requirePinHint"),
    //% "New PIN"
    QT_TRID_NOOP("newPin"),
    //% "Phone not found on guest or office Wi‑Fi? Turn on the phone’s hotspot and connect this computer to it."
    QT_TRID_NOOP("hotspotHint"),
    //% "adb not found – USB for Android needs Android platform-tools."
    QT_TRID_NOOP("adbMissing"),
    //% "USB ready: {count} Android device(s)"
    QT_TRID_NOOP("usbReady"),
    //% "Saved phones"
    QT_TRID_NOOP("trustedDevices"),
    //% "Forget"
    QT_TRID_NOOP("forget"),
    //% "Statistics"
    QT_TRID_NOOP("stats"),
    //% "Link"
    QT_TRID_NOOP("transport"),
    //% "Codec"
    QT_TRID_NOOP("codec"),
    //% "Input FPS"
    QT_TRID_NOOP("inputFps"),
    //% "Output FPS"
    QT_TRID_NOOP("outputFps"),
    //% "Processing"
    QT_TRID_NOOP("processing"),
    //% "Resolution"
    QT_TRID_NOOP("resolution"),
    //% "Cancel"
    QT_TRID_NOOP("cancel"),
    //% "Save"
    QT_TRID_NOOP("save"),

    // Camera panel and phone controls.
    //% "Devices"
    QT_TRID_NOOP("devices"),
    //% "No phone connected"
    QT_TRID_NOOP("noPhones"),
    //% "Active source"
    QT_TRID_NOOP("activeSource"),
    //% "Disconnect"
    QT_TRID_NOOP("disconnect"),
    //% "Picture in picture"
    QT_TRID_NOOP("pip"),
    //% "Second camera"
    QT_TRID_NOOP("pipSource"),
    //% "None"
    QT_TRID_NOOP("none"),
    //% "Phone camera"
    QT_TRID_NOOP("phoneCamera"),
    //% "Lens"
    QT_TRID_NOOP("lens"),
    //% "Frame rate"
    QT_TRID_NOOP("frameRate"),
    //% "Stream profile"
    QT_TRID_NOOP("profile"),
    //% "Orientation"
    QT_TRID_NOOP("orientation"),
    //% "Landscape"
    QT_TRID_NOOP("landscape"),
    //% "Portrait"
    QT_TRID_NOOP("portrait"),
    //% "Dim screen"
    QT_TRID_NOOP("dimScreen"),
    //% "Zoom"
    QT_TRID_NOOP("zoom"),
    //% "Focus"
    QT_TRID_NOOP("focus"),
    //% "Exposure"
    QT_TRID_NOOP("exposure"),
    //% "White balance"
    QT_TRID_NOOP("whiteBalance"),
    //% "ISO"
    QT_TRID_NOOP("iso"),
    //% "Shutter"
    QT_TRID_NOOP("shutter"),
    //% "Auto"
    QT_TRID_NOOP("auto"),
    //% "Locked"
    QT_TRID_NOOP("locked"),
    //% "Manual"
    QT_TRID_NOOP("manual"),
    //% "Click the preview to focus"
    QT_TRID_NOOP("tapToFocus"),
    //% "Front"
    QT_TRID_NOOP("front"),
    //% "Back"
    QT_TRID_NOOP("back"),

    // Image and effects panels.
    //% "Output"
    QT_TRID_NOOP("output"),
    //% "Output size"
    QT_TRID_NOOP("outputSize"),
    //% "Fit"
    QT_TRID_NOOP("fit"),
    //% "Fill"
    QT_TRID_NOOP("fitFill"),
    //% "Fit"
    QT_TRID_NOOP("fitFit"),
    //% "Stretch"
    QT_TRID_NOOP("fitStretch"),
    //% "Flip"
    QT_TRID_NOOP("flip"),
    //% "Crop"
    QT_TRID_NOOP("crop"),
    //% "Brightness"
    QT_TRID_NOOP("brightness"),
    //% "Contrast"
    QT_TRID_NOOP("contrast"),
    //% "Saturation"
    QT_TRID_NOOP("saturation"),
    //% "Gamma"
    QT_TRID_NOOP("gamma"),
    //% "Temperature"
    QT_TRID_NOOP("temperature"),
    //% "Tint"
    QT_TRID_NOOP("tint"),
    //% "Hue"
    QT_TRID_NOOP("hue"),
    //% "Sharpness"
    QT_TRID_NOOP("sharpness"),
    //% "Vignette"
    QT_TRID_NOOP("vignette"),
    //% "Low-light boost"
    QT_TRID_NOOP("lowLight"),
    //% "Reset"
    QT_TRID_NOOP("reset"),
    //% "Filter"
    QT_TRID_NOOP("filter"),
    //% "Filter strength"
    QT_TRID_NOOP("filterStrength"),
    //% "None"
    QT_TRID_NOOP("filter_none"),
    //% "Mono"
    QT_TRID_NOOP("filter_mono"),
    //% "Sepia"
    QT_TRID_NOOP("filter_sepia"),
    //% "Vivid"
    QT_TRID_NOOP("filter_vivid"),
    //% "Warm"
    QT_TRID_NOOP("filter_warm"),
    //% "Cool"
    QT_TRID_NOOP("filter_cool"),
    //% "Fade"
    QT_TRID_NOOP("filter_fade"),
    //% "Noir"
    QT_TRID_NOOP("filter_noir"),
    //% "Chrome"
    QT_TRID_NOOP("filter_chrome"),
    //% "Invert"
    QT_TRID_NOOP("filter_invert"),
    //% "Presets"
    QT_TRID_NOOP("presets"),
    //% "Save preset"
    QT_TRID_NOOP("savePreset"),
    //% "Preset name"
    QT_TRID_NOOP("presetName"),
    //% "Delete"
    QT_TRID_NOOP("delete"),
    //% "Background"
    QT_TRID_NOOP("background"),
    //% "None"
    QT_TRID_NOOP("bgNone"),
    //% "Blur"
    QT_TRID_NOOP("bgBlur"),
    //% "Replace"
    QT_TRID_NOOP("bgReplace"),
    //% "Colour"
    QT_TRID_NOOP("bgColor"),
    //% "Choose image…"
    QT_TRID_NOOP("chooseImage"),
    //% "Chroma key"
    QT_TRID_NOOP("chromaKey"),
    //% "Threshold"
    QT_TRID_NOOP("threshold"),
    //% "Smoothness"
    QT_TRID_NOOP("smoothness"),
    //% "Spill suppression"
    QT_TRID_NOOP("spill"),
    //% "Beautify"
    QT_TRID_NOOP("beauty"),
    //% "Auto-framing"
    QT_TRID_NOOP("autoFrame"),
    //% "Overlay"
    QT_TRID_NOOP("overlay"),
    //% "Remove"
    QT_TRID_NOOP("remove"),
    //% "Time-lapse"
    QT_TRID_NOOP("timeLapse"),
    //% "images"
    QT_TRID_NOOP("imageFiles"),

    // Audio and general panels. On Linux the phone becomes a system microphone through a virtual
    // sound device named "Tavio Microphone", and the camera's approval step is the administrator
    // password asked for the v4l2loopback driver.
    //% "Phone"
    QT_TRID_NOOP("phone"),
    //% "Phone microphone muted"
    QT_TRID_NOOP("micMuted"),
    //% "Stereo"
    QT_TRID_NOOP("stereo"),
    //% "Sample rate"
    QT_TRID_NOOP("sampleRate"),
    //% "Play phone audio"
    QT_TRID_NOOP("monitorAudio"),
    //% "Microphone output device"
    QT_TRID_NOOP("micOutput"),
    //% "Pick \"Tavio Microphone\" to use the phone as a system microphone."
    QT_TRID_NOOP("micOutputHint"),
    //% "System default"
    QT_TRID_NOOP("systemDefault"),
    //% "Apply"
    QT_TRID_NOOP("apply"),
    //% "Create Tavio Microphone"
    QT_TRID_NOOP("installBlackHole"),
    //% "Tavio Microphone is not set up yet. Create it to use the phone as a system microphone."
    QT_TRID_NOOP("blackHoleMissing"),
    //% "Virtual camera"
    QT_TRID_NOOP("virtualCamera"),
    //% "Tavio Camera"
    QT_TRID_NOOP("tavioCamera"),
    //% "In use by an app"
    QT_TRID_NOOP("vcamInUse"),
    //% "Ready – pick \"Tavio Camera\" in your app"
    QT_TRID_NOOP("vcamIdle"),
    //% "Not installed"
    QT_TRID_NOOP("vcamNotInstalled"),
    //% "Waiting for the camera driver – enter the administrator password"
    QT_TRID_NOOP("vcamAwaitingApproval"),
    //% "Approve in the password prompt"
    QT_TRID_NOOP("openSystemSettings"),
    //% "Install Tavio Camera"
    QT_TRID_NOOP("vcamInstall"),
    //% "Uninstall Tavio Camera"
    QT_TRID_NOOP("vcamUninstall"),
    //% "Start virtual camera with Tavio"
    QT_TRID_NOOP("vcamAutoStart"),
    //% "Keep running in the tray when closed"
    QT_TRID_NOOP("closeToTray"),
    //% "Notify me while the window is hidden"
    QT_TRID_NOOP("desktopNotifications"),
    //% "Start Tavio when I log in"
    QT_TRID_NOOP("startAtLogin"),
    //% "Preview"
    QT_TRID_NOOP("previewMode"),
    //% "Only the in-app preview. Tavio Camera stays full quality."
    QT_TRID_NOOP("previewModeHint"),
    //% "Lossless"
    QT_TRID_NOOP("previewQuality"),
    //% "Performance"
    QT_TRID_NOOP("previewPerformance"),
    //% "Language"
    QT_TRID_NOOP("language"),

    // Each language by its own name, the same in every table.
    //% "Türkçe"
    QT_TRID_NOOP("turkish"),
    //% "English"
    QT_TRID_NOOP("english"),
    //% "Recordings"
    QT_TRID_NOOP("recordings"),
    //% "Open folder"
    QT_TRID_NOOP("openFolder"),
    //% "About"
    QT_TRID_NOOP("about"),
    //% "Tavio Camera: PipeWire camera · AI: OpenCV DNN"
    QT_TRID_NOOP("aboutDetail"),

    // Tray menu.
    //% "Show Tavio"
    QT_TRID_NOOP("show"),
    //% "Quit"
    QT_TRID_NOOP("quit"),

    // Caption of the system camera's placeholder picture.
    //% "Waiting for connection…"
    QT_TRID_NOOP("vcamWaiting"),

    // Keyboard shortcuts (the general panel's help line) and the names screen readers read for
    // buttons whose picture says what the tooltip does not.
    //% "Keyboard shortcuts"
    QT_TRID_NOOP("keyboardShortcuts"),
    //% "panels"
    QT_TRID_NOOP("shortcutPanels"),
    //% "snapshot"
    QT_TRID_NOOP("shortcutSnapshot"),
    //% "start or stop recording"
    QT_TRID_NOOP("shortcutRecord"),
    //% "full screen"
    QT_TRID_NOOP("shortcutFullScreen"),
    //% "close the panel or dialog"
    QT_TRID_NOOP("shortcutClose"),
    //% "quit"
    QT_TRID_NOOP("shortcutQuit"),
    //% "Start recording"
    QT_TRID_NOOP("startRecording"),
    //% "Recording, {time}"
    QT_TRID_NOOP("recordingElapsed"),
    //% "Saving recording"
    QT_TRID_NOOP("savingRecording"),
    //% "Mute microphone"
    QT_TRID_NOOP("muteMicrophone"),
    //% "Unmute microphone"
    QT_TRID_NOOP("unmuteMicrophone"),
    //% "Pan left or right"
    QT_TRID_NOOP("panHorizontal"),
    //% "Pan up or down"
    QT_TRID_NOOP("panVertical"),
});

// The codes of the embedded catalogues.
const QStringList& languages() {
  static const QStringList codes = [] {
    QStringList list;
    for (const QString& file : QDir(QStringLiteral(":/i18n")).entryList({QStringLiteral("tavio_*.qm")})) {
      list.append(file.mid(6, file.size() - 9));
    }
    return list;
  }();
  return codes;
}

// One language's texts from its compiled catalogue, embedded under :/i18n; empty for a language
// that has none (QTranslator would take "tavio_tr.qm" for "tr_TR": the code must match exactly).
StringTable tableOf(const QString& language) {
  StringTable table;
  QTranslator catalogue;
  if (!languages().contains(language) || !catalogue.load(QStringLiteral(":/i18n/tavio_%1.qm").arg(language))) {
    return table;
  }
  table.reserve(kKeys.size());
  for (const char* key : kKeys) {
    const QString text = catalogue.translate(nullptr, key);
    if (!text.isEmpty()) table.insert(QString::fromUtf8(key), text);
  }
  return table;
}

// Each language's table, read on its first use; entries are never removed, so references stay.
const StringTable& tableFor(const QString& language) {
  static QMutex mutex;
  static std::map<QString, StringTable> tables;
  const QMutexLocker lock(&mutex);
  auto it = tables.find(language);
  if (it == tables.end()) it = tables.emplace(language, tableOf(language)).first;
  return it->second;
}

QString withArgs(QString text, const QVariantMap& args) {
  for (auto arg = args.cbegin(); arg != args.cend(); ++arg) {
    text.replace(QLatin1Char('{') + arg.key() + QLatin1Char('}'), arg.value().toString());
  }
  return text;
}

}  // namespace

QString lookUpText(const QString& language, const StringTable& english, const StringTable& turkish,
                   const QString& key, const QVariantMap& args) {
  const StringTable& table = language == QLatin1String("tr") && turkish.contains(key) ? turkish : english;
  return withArgs(table.value(key, key), args);
}

// The code is stored unchecked. An unsupported one is still returned by language(), while lookups
// with it give the English texts.
TavioStrings::TavioStrings(QString language) : language_(std::move(language)) {}

QString TavioStrings::t(const QString& key, const QVariantMap& args) const {
  const StringTable& english = tableFor(QStringLiteral("en"));
  return withArgs(tableFor(language_).value(key, english.value(key, key)), args);
}

const QStringList& TavioStrings::keys() {
  static const QStringList keys = [] {
    QStringList list;
    list.reserve(kKeys.size());
    for (const char* key : kKeys) list.append(QString::fromUtf8(key));
    return list;
  }();
  return keys;
}

QString resolveLanguage(const std::optional<QString>& stored, const QString& systemLocaleName) {
  static const QRegularExpression separator(QStringLiteral("[_-]"));
  const QString code = stored.value_or(systemLocaleName).section(separator, 0, 0);
  return languages().contains(code) ? code : QStringLiteral("en");
}

}  // namespace lumacast
