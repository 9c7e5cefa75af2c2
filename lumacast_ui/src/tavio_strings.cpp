// The two string tables, declared once as rows, and their lookup.
#include "lumacast_ui/tavio_strings.h"

#include <QRegularExpression>

#include <array>

namespace lumacast {

namespace {

struct StringRow {
  const char* key;
  const char* english;
  const char* turkish;
};

// Grouped by the screen that shows them. "\u2011" is a non-breaking hyphen, so "Wi‑Fi" never
// breaks across lines.
constexpr std::array kRows = std::to_array<StringRow>({
    // Rail and notices.
    {"camera", "Camera", "Kamera"},
    {"image", "Image", "Görüntü"},
    {"effects", "Effects", "Efektler"},
    {"audio", "Audio", "Ses"},
    {"connection", "Connection", "Bağlantı"},
    {"general", "General", "Genel"},
    {"connectedTo", "Connected to {name}", "{name} bağlı"},
    {"disconnected", "Disconnected", "Bağlantı kesildi"},
    {"badPin", "Wrong PIN", "Yanlış PIN"},
    {"versionMismatch", "Please update Tavio on both devices", "Lütfen iki cihazda da Tavio’yu güncelle"},
    {"busy", "This computer is busy", "Bu bilgisayar meşgul"},
    {"snapshotSaved", "Snapshot saved", "Fotoğraf kaydedildi"},
    {"snapshotFailed", "Snapshot failed", "Fotoğraf alınamadı"},
    {"recordingSaved", "Recording saved", "Video kaydedildi"},
    {"recordFailed", "Recording could not start", "Kayıt başlatılamadı"},
    {"vcamFailed", "Virtual camera could not start", "Sanal kamera başlatılamadı"},
    {"segmenterFailed", "AI effects could not start", "Yapay zekâ efektleri başlatılamadı"},
    {"audioOutputFailed", "Could not switch the audio device", "Ses cihazı değiştirilemedi"},
    {"microphoneFailed", "Could not create Tavio Microphone", "Tavio Microphone oluşturulamadı"},

    // Stage: waiting card, control bar and status pill.
    {"appTagline", "Your phone, your webcam.", "Telefonun, web kameran."},
    {"waitingTitle", "Connect a phone", "Telefon bağla"},
    {"waitingBody", "Open Tavio on your phone and scan this code, or pick this computer from the list.",
     "Telefonda Tavio’yu açıp bu kodu okut veya listeden bu bilgisayarı seç."},
    {"pin", "PIN", "PIN kodu"},
    {"address", "Address", "Adres"},
    {"usbHint", "USB: enable USB debugging (Android) and keep the cable connected.",
     "USB: USB hata ayıklamayı aç (Android) ve kabloyu takılı tut."},
    {"iosUsbHint", "iPhone over USB: turn on Personal Hotspot and connect the cable.",
     "USB ile iPhone: Kişisel Erişim Noktası’nı aç ve kabloyu tak."},
    {"frameTapMissing", "Frame tap unavailable – virtual camera receives no video.",
     "Kare aktarımı yok – sanal kameraya görüntü gitmiyor."},
    {"virtualCameraOn", "Virtual camera on", "Sanal kamera açık"},
    {"virtualCameraOff", "Virtual camera off", "Sanal kamera kapalı"},
    {"record", "Record", "Kaydet"},
    {"stopRecording", "Stop recording", "Kaydı durdur"},
    {"snapshot", "Snapshot", "Fotoğraf"},
    {"mute", "Mute", "Sesi kapat"},
    {"unmute", "Unmute", "Sesi aç"},
    {"pause", "Pause", "Duraklat"},
    {"resume", "Resume", "Sürdür"},
    {"mirror", "Mirror", "Aynala"},
    {"rotate", "Rotate", "Döndür"},
    {"switchCamera", "Switch camera", "Kamerayı değiştir"},
    {"torch", "Torch", "El feneri"},
    {"latency", "Latency", "Gecikme"},
    {"bitrate", "Bitrate", "Bit hızı"},
    {"battery", "Battery", "Pil"},
    {"wifi", "Wi\u2011Fi", "Wi\u2011Fi"},
    {"usb", "USB", "USB kablosu"},
    {"hotspot", "Hotspot", "Erişim noktası"},
    {"unknown", "Unknown", "Bilinmiyor"},

    // Connection panel.
    {"pinOff", "No PIN needed", "PIN gerekmiyor"},
    {"pairPhoneApp", "Phone app", "Telefon uygulaması"},
    {"pairBrowser", "Browser", "Tarayıcı"},
    {"browserCertificate", "Your browser will warn about the receiver’s own certificate once. Its fingerprint: {fingerprint}",
     "Tarayıcın, alıcının kendi sertifikası için bir kez uyarı verecek. Parmak izi: {fingerprint}"},
    {"copyLink", "Copy link", "Bağlantıyı kopyala"},
    {"browserLinkLine", "Browser: {link}", "Tarayıcı: {link}"},
    {"usbBrowserLinkLine", "Browser over USB: {link}", "USB ile tarayıcı: {link}"},
    {"fingerprintLine", "Certificate fingerprint (SHA-256): {fingerprint}", "Sertifika parmak izi (SHA-256): {fingerprint}"},
    {"computerName", "Computer name", "Bilgisayar adı"},
    {"refresh", "Refresh", "Yenile"},
    {"requirePin", "Require PIN", "PIN iste"},
    {"requirePinHint", "Off: any phone on this network can connect without a PIN.",
     "Kapalıyken bu ağdaki her telefon PIN olmadan bağlanabilir."},
    {"newPin", "New PIN", "Yeni PIN"},
    {"hotspotHint",
     "Phone not found on guest or office Wi\u2011Fi? Turn on the phone’s hotspot and connect this computer to it.",
     "Misafir veya ofis Wi\u2011Fi ağında telefon bulunamıyor mu? Telefonun erişim noktasını açıp bu "
     "bilgisayarı ona bağla."},
    {"adbMissing", "adb not found – USB for Android needs Android platform-tools.",
     "adb bulunamadı – Android’de USB için Android platform-tools gerekir."},
    {"usbReady", "USB ready: {count} Android device(s)", "USB hazır: {count} Android cihaz"},
    {"trustedDevices", "Saved phones", "Kayıtlı telefonlar"},
    {"forget", "Forget", "Unut"},
    {"stats", "Statistics", "İstatistikler"},
    {"transport", "Link", "Bağlantı türü"},
    {"codec", "Codec", "Kodek"},
    {"inputFps", "Input FPS", "Giriş FPS"},
    {"outputFps", "Output FPS", "Çıkış FPS"},
    {"processing", "Processing", "İşleme süresi"},
    {"resolution", "Resolution", "Çözünürlük"},
    {"cancel", "Cancel", "İptal"},
    {"save", "Save", "Kaydet"},

    // Camera panel and phone controls.
    {"devices", "Devices", "Cihazlar"},
    {"noPhones", "No phone connected", "Bağlı telefon yok"},
    {"activeSource", "Active source", "Etkin kaynak"},
    {"disconnect", "Disconnect", "Bağlantıyı kes"},
    {"pip", "Picture in picture", "Resim içinde resim"},
    {"pipSource", "Second camera", "İkinci kamera"},
    {"none", "None", "Yok"},
    {"phoneCamera", "Phone camera", "Telefon kamerası"},
    {"lens", "Lens", "Mercek"},
    {"frameRate", "Frame rate", "Kare hızı"},
    {"profile", "Stream profile", "Yayın profili"},
    {"orientation", "Orientation", "Yön"},
    {"landscape", "Landscape", "Yatay"},
    {"portrait", "Portrait", "Dikey"},
    {"dimScreen", "Dim screen", "Ekranı karart"},
    {"zoom", "Zoom", "Yakınlaştırma"},
    {"focus", "Focus", "Odak"},
    {"exposure", "Exposure", "Pozlama"},
    {"whiteBalance", "White balance", "Beyaz dengesi"},
    {"iso", "ISO", "ISO değeri"},
    {"shutter", "Shutter", "Enstantane"},
    {"auto", "Auto", "Otomatik"},
    {"locked", "Locked", "Kilitli"},
    {"manual", "Manual", "Manuel"},
    {"tapToFocus", "Click the preview to focus", "Odaklamak için önizlemeye tıkla"},
    {"front", "Front", "Ön"},
    {"back", "Back", "Arka"},

    // Image and effects panels.
    {"output", "Output", "Çıkış"},
    {"outputSize", "Output size", "Çıkış boyutu"},
    {"fit", "Fit", "Sığdırma"},
    {"fitFill", "Fill", "Doldur"},
    {"fitFit", "Fit", "Sığdır"},
    {"fitStretch", "Stretch", "Uzat"},
    {"flip", "Flip", "Ters çevir"},
    {"crop", "Crop", "Kırp"},
    {"brightness", "Brightness", "Parlaklık"},
    {"contrast", "Contrast", "Kontrast"},
    {"saturation", "Saturation", "Doygunluk"},
    {"gamma", "Gamma", "Gama"},
    {"temperature", "Temperature", "Sıcaklık"},
    {"tint", "Tint", "Ton"},
    {"hue", "Hue", "Renk tonu"},
    {"sharpness", "Sharpness", "Netlik"},
    {"vignette", "Vignette", "Vinyet"},
    {"lowLight", "Low-light boost", "Düşük ışık desteği"},
    {"reset", "Reset", "Sıfırla"},
    {"filter", "Filter", "Filtre"},
    {"filterStrength", "Filter strength", "Filtre gücü"},
    {"filter_none", "None", "Yok"},
    {"filter_mono", "Mono", "Siyah beyaz"},
    {"filter_sepia", "Sepia", "Sepya"},
    {"filter_vivid", "Vivid", "Canlı"},
    {"filter_warm", "Warm", "Sıcak"},
    {"filter_cool", "Cool", "Soğuk"},
    {"filter_fade", "Fade", "Soluk"},
    {"filter_noir", "Noir", "Kara film"},
    {"filter_chrome", "Chrome", "Krom"},
    {"filter_invert", "Invert", "Negatif"},
    {"presets", "Presets", "Hazır ayarlar"},
    {"savePreset", "Save preset", "Hazır ayarı kaydet"},
    {"presetName", "Preset name", "Hazır ayar adı"},
    {"delete", "Delete", "Sil"},
    {"background", "Background", "Arka plan"},
    {"bgNone", "None", "Yok"},
    {"bgBlur", "Blur", "Bulanıklık"},
    {"bgReplace", "Replace", "Değiştir"},
    {"bgColor", "Colour", "Renk"},
    {"chooseImage", "Choose image…", "Görsel seç…"},
    {"chromaKey", "Chroma key", "Yeşil perde"},
    {"threshold", "Threshold", "Eşik"},
    {"smoothness", "Smoothness", "Yumuşaklık"},
    {"spill", "Spill suppression", "Renk taşmasını bastırma"},
    {"beauty", "Beautify", "Güzelleştir"},
    {"autoFrame", "Auto-framing", "Otomatik çerçeveleme"},
    {"overlay", "Overlay", "Bindirme"},
    {"remove", "Remove", "Kaldır"},
    {"timeLapse", "Time-lapse", "Hızlandırılmış çekim"},
    {"imageFiles", "images", "görseller"},

    // Audio and general panels. On Linux the phone becomes a system microphone through a virtual
    // sound device named "Tavio Microphone", and the camera's approval step is the administrator
    // password asked for the v4l2loopback driver.
    {"phone", "Phone", "Telefon"},
    {"micMuted", "Phone microphone muted", "Telefon mikrofonu kapalı"},
    {"stereo", "Stereo", "Stereo ses"},
    {"sampleRate", "Sample rate", "Örnekleme hızı"},
    {"monitorAudio", "Play phone audio", "Telefon sesini çal"},
    {"micOutput", "Microphone output device", "Mikrofon çıkış cihazı"},
    {"micOutputHint", "Pick \"Tavio Microphone\" to use the phone as a system microphone.",
     "Telefonu sistem mikrofonu yapmak için \"Tavio Microphone\"u seç."},
    {"systemDefault", "System default", "Sistem varsayılanı"},
    {"apply", "Apply", "Uygula"},
    {"installBlackHole", "Create Tavio Microphone", "Tavio Microphone’u oluştur"},
    {"blackHoleMissing", "Tavio Microphone is not set up yet. Create it to use the phone as a system microphone.",
     "Tavio Microphone henüz kurulmadı. Telefonu sistem mikrofonu yapmak için onu oluştur."},
    {"virtualCamera", "Virtual camera", "Sanal kamera"},
    {"tavioCamera", "Tavio Camera", "Tavio Camera"},
    {"vcamInUse", "In use by an app", "Bir uygulama kullanıyor"},
    {"vcamIdle", "Ready – pick \"Tavio Camera\" in your app", "Hazır – uygulamanda \"Tavio Camera\"yı seç"},
    {"vcamNotInstalled", "Not installed", "Kurulu değil"},
    {"vcamAwaitingApproval", "Waiting for the camera driver – enter the administrator password",
     "Kamera sürücüsü bekleniyor – yönetici parolasını gir"},
    {"openSystemSettings", "Approve in the password prompt", "Parola penceresinde onayla"},
    {"vcamInstall", "Install Tavio Camera", "Tavio Camera’yı kur"},
    {"vcamUninstall", "Uninstall Tavio Camera", "Tavio Camera’yı kaldır"},
    {"vcamAutoStart", "Start virtual camera with Tavio", "Sanal kamerayı Tavio ile başlat"},
    {"closeToTray", "Keep running in the tray when closed", "Kapatınca sistem tepsisinde çalışmaya devam et"},
    {"startAtLogin", "Start Tavio when I log in", "Oturum açtığımda Tavio’yu başlat"},
    {"previewMode", "Preview", "Önizleme"},
    {"previewModeHint", "Only the in-app preview. Tavio Camera stays full quality.",
     "Yalnızca uygulama içi önizleme. Tavio Camera tam kalitede kalır."},
    {"previewQuality", "Lossless", "Kayıpsız"},
    {"previewPerformance", "Performance", "Performans"},
    {"language", "Language", "Dil"},
    // Each language by its own name, the same in every table.
    {"turkish", "Türkçe", "Türkçe"},
    {"english", "English", "English"},
    {"recordings", "Recordings", "Kayıtlar"},
    {"about", "About", "Hakkında"},
    {"aboutDetail", "Tavio Camera: PipeWire camera · AI: OpenCV DNN", "Tavio Camera: PipeWire kamerası · Yapay zekâ: OpenCV DNN"},

    // Tray menu.
    {"show", "Show Tavio", "Tavio’yu göster"},
    {"quit", "Quit", "Çık"},

    // Caption of the system camera's placeholder picture.
    {"vcamWaiting", "Waiting for connection…", "Bağlantı bekleniyor…"},

    // Keyboard shortcuts (the general panel's help line) and the names screen readers read for
    // buttons whose picture says what the tooltip does not.
    {"keyboardShortcuts", "Keyboard shortcuts", "Klavye kısayolları"},
    {"shortcutPanels", "panels", "paneller"},
    {"shortcutSnapshot", "snapshot", "fotoğraf"},
    {"shortcutRecord", "start or stop recording", "kaydı başlat veya durdur"},
    {"shortcutFullScreen", "full screen", "tam ekran"},
    {"shortcutClose", "close the panel or dialog", "paneli veya pencereyi kapat"},
    {"shortcutQuit", "quit", "çık"},
    {"startRecording", "Start recording", "Kaydı başlat"},
    {"recordingElapsed", "Recording, {time}", "Kaydediliyor, {time}"},
    {"savingRecording", "Saving recording", "Video kaydediliyor"},
    {"muteMicrophone", "Mute microphone", "Mikrofonu kapat"},
    {"unmuteMicrophone", "Unmute microphone", "Mikrofonu aç"},
});

StringTable tableOf(const char* StringRow::*text) {
  StringTable table;
  table.reserve(kRows.size());
  for (const StringRow& row : kRows) table.insert(QString::fromUtf8(row.key), QString::fromUtf8(row.*text));
  return table;
}

const StringTable& englishTable() {
  static const StringTable table = tableOf(&StringRow::english);
  return table;
}

const StringTable& turkishTable() {
  static const StringTable table = tableOf(&StringRow::turkish);
  return table;
}

}  // namespace

QString lookUpText(const QString& language, const StringTable& english, const StringTable& turkish,
                   const QString& key, const QVariantMap& args) {
  const StringTable& table = language == QLatin1String("tr") && turkish.contains(key) ? turkish : english;
  QString text = table.value(key, key);
  for (auto arg = args.cbegin(); arg != args.cend(); ++arg) {
    text.replace(QLatin1Char('{') + arg.key() + QLatin1Char('}'), arg.value().toString());
  }
  return text;
}

TavioStrings::TavioStrings(QString language) : language_(std::move(language)) {}

QString TavioStrings::t(const QString& key, const QVariantMap& args) const {
  return lookUpText(language_, englishTable(), turkishTable(), key, args);
}

const QStringList& TavioStrings::keys() {
  static const QStringList keys = [] {
    QStringList list;
    list.reserve(kRows.size());
    for (const StringRow& row : kRows) list.append(QString::fromUtf8(row.key));
    return list;
  }();
  return keys;
}

QString resolveLanguage(const std::optional<QString>& stored, const QString& systemLocaleName) {
  static const QRegularExpression separator(QStringLiteral("[_-]"));
  const QString code = stored.value_or(systemLocaleName).section(separator, 0, 0);
  for (const char* supported : {"tr", "en"}) {
    if (code == QLatin1String(supported)) return code;
  }
  return QStringLiteral("en");
}

}  // namespace lumacast
