<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr" sourcelanguage="en">
<context>
    <name></name>
    <message id="camera">
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message id="image">
        <source>Image</source>
        <translation>Görüntü</translation>
    </message>
    <message id="effects">
        <source>Effects</source>
        <translation>Efektler</translation>
    </message>
    <message id="audio">
        <source>Audio</source>
        <translation>Ses</translation>
    </message>
    <message id="connection">
        <source>Connection</source>
        <translation>Bağlantı</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>Genel</translation>
    </message>
    <message id="connectedTo">
        <source>Connected to {name}</source>
        <translation>{name} bağlı</translation>
    </message>
    <message id="disconnected">
        <source>Disconnected</source>
        <translation>Bağlantı kesildi</translation>
    </message>
    <message id="badPin">
        <source>Wrong PIN</source>
        <translation>Yanlış PIN</translation>
    </message>
    <message id="versionMismatch">
        <source>Please update Tavio on both devices</source>
        <translation>Lütfen iki cihazda da Tavio’yu güncelle</translation>
    </message>
    <message id="busy">
        <source>This computer is busy</source>
        <translation>Bu bilgisayar meşgul</translation>
    </message>
    <message id="snapshotSaved">
        <source>Snapshot saved</source>
        <translation>Fotoğraf kaydedildi</translation>
    </message>
    <message id="snapshotFailed">
        <source>Snapshot failed</source>
        <translation>Fotoğraf alınamadı</translation>
    </message>
    <message id="recordingSaved">
        <source>Recording saved</source>
        <translation>Video kaydedildi</translation>
    </message>
    <message id="recordFailed">
        <source>Recording could not start</source>
        <translation>Kayıt başlatılamadı</translation>
    </message>
    <message id="vcamFailed">
        <source>Virtual camera could not start</source>
        <translation>Sanal kamera başlatılamadı</translation>
    </message>
    <message id="segmenterFailed">
        <source>AI effects could not start</source>
        <translation>Yapay zekâ efektleri başlatılamadı</translation>
    </message>
    <message id="audioOutputFailed">
        <source>Could not switch the audio device</source>
        <translation>Ses cihazı değiştirilemedi</translation>
    </message>
    <message id="microphoneFailed">
        <source>Could not create Tavio Microphone</source>
        <translation>Tavio Microphone oluşturulamadı</translation>
    </message>
    <message id="appTagline">
        <source>Your phone, your webcam.</source>
        <translation>Telefonun, web kameran.</translation>
    </message>
    <message id="waitingTitle">
        <source>Connect a phone</source>
        <translation>Telefon bağla</translation>
    </message>
    <message id="waitingBody">
        <source>Open Tavio on your phone and scan this code, or pick this computer from the list.</source>
        <translation>Telefonda Tavio’yu açıp bu kodu okut veya listeden bu bilgisayarı seç.</translation>
    </message>
    <message id="pin">
        <source>PIN</source>
        <translation>PIN kodu</translation>
    </message>
    <message id="address">
        <source>Address</source>
        <translation>Adres</translation>
    </message>
    <message id="usbHint">
        <source>USB: enable USB debugging (Android) and keep the cable connected.</source>
        <translation>USB: USB hata ayıklamayı aç (Android) ve kabloyu takılı tut.</translation>
    </message>
    <message id="iosUsbHint">
        <source>iPhone over USB: turn on Personal Hotspot and connect the cable.</source>
        <translation>USB ile iPhone: Kişisel Erişim Noktası’nı aç ve kabloyu tak.</translation>
    </message>
    <message id="frameTapMissing">
        <source>Frame tap unavailable – virtual camera receives no video.</source>
        <translation>Kare aktarımı yok – sanal kameraya görüntü gitmiyor.</translation>
    </message>
    <message id="virtualCameraOn">
        <source>Virtual camera on</source>
        <translation>Sanal kamera açık</translation>
    </message>
    <message id="virtualCameraOff">
        <source>Virtual camera off</source>
        <translation>Sanal kamera kapalı</translation>
    </message>
    <message id="record">
        <source>Record</source>
        <translation>Kaydet</translation>
    </message>
    <message id="stopRecording">
        <source>Stop recording</source>
        <translation>Kaydı durdur</translation>
    </message>
    <message id="snapshot">
        <source>Snapshot</source>
        <translation>Fotoğraf</translation>
    </message>
    <message id="mute">
        <source>Mute</source>
        <translation>Sesi kapat</translation>
    </message>
    <message id="unmute">
        <source>Unmute</source>
        <translation>Sesi aç</translation>
    </message>
    <message id="pause">
        <source>Pause</source>
        <translation>Duraklat</translation>
    </message>
    <message id="resume">
        <source>Resume</source>
        <translation>Sürdür</translation>
    </message>
    <message id="mirror">
        <source>Mirror</source>
        <translation>Aynala</translation>
    </message>
    <message id="rotate">
        <source>Rotate</source>
        <translation>Döndür</translation>
    </message>
    <message id="switchCamera">
        <source>Switch camera</source>
        <translation>Kamerayı değiştir</translation>
    </message>
    <message id="torch">
        <source>Torch</source>
        <translation>El feneri</translation>
    </message>
    <message id="latency">
        <source>Latency</source>
        <translation>Gecikme</translation>
    </message>
    <message id="bitrate">
        <source>Bitrate</source>
        <translation>Bit hızı</translation>
    </message>
    <message id="battery">
        <source>Battery</source>
        <translation>Pil</translation>
    </message>
    <message id="wifi">
        <source>Wi‑Fi</source>
        <translation>Wi‑Fi</translation>
    </message>
    <message id="usb">
        <source>USB</source>
        <translation>USB kablosu</translation>
    </message>
    <message id="hotspot">
        <source>Hotspot</source>
        <translation>Erişim noktası</translation>
    </message>
    <message id="unknown">
        <source>Unknown</source>
        <translation>Bilinmiyor</translation>
    </message>
    <message id="pinOff">
        <source>No PIN needed</source>
        <translation>PIN gerekmiyor</translation>
    </message>
    <message id="pairPhoneApp">
        <source>Phone app</source>
        <translation>Telefon uygulaması</translation>
    </message>
    <message id="pairBrowser">
        <source>Browser</source>
        <translation>Tarayıcı</translation>
    </message>
    <message id="browserCertificate">
        <source>Your browser will warn about the receiver’s own certificate once. Its fingerprint: {fingerprint}</source>
        <translation>Tarayıcın, alıcının kendi sertifikası için bir kez uyarı verecek. Parmak izi: {fingerprint}</translation>
    </message>
    <message id="copyLink">
        <source>Copy link</source>
        <translation>Bağlantıyı kopyala</translation>
    </message>
    <message id="browserLinkLine">
        <source>Browser: {link}</source>
        <translation>Tarayıcı: {link}</translation>
    </message>
    <message id="usbBrowserLinkLine">
        <source>Browser over USB: {link}</source>
        <translation>USB ile tarayıcı: {link}</translation>
    </message>
    <message id="fingerprintLine">
        <source>Certificate fingerprint (SHA-256): {fingerprint}</source>
        <translation>Sertifika parmak izi (SHA-256): {fingerprint}</translation>
    </message>
    <message id="computerName">
        <source>Computer name</source>
        <translation>Bilgisayar adı</translation>
    </message>
    <message id="refresh">
        <source>Refresh</source>
        <translation>Yenile</translation>
    </message>
    <message id="requirePin">
        <source>Require PIN</source>
        <translation>PIN iste</translation>
    </message>
    <message id="requirePinHint">
        <source>Off: any phone on this network can connect without a PIN.</source>
        <translation>Kapalıyken bu ağdaki her telefon PIN olmadan bağlanabilir.</translation>
    </message>
    <message id="newPin">
        <source>New PIN</source>
        <translation>Yeni PIN</translation>
    </message>
    <message id="hotspotHint">
        <source>Phone not found on guest or office Wi‑Fi? Turn on the phone’s hotspot and connect this computer to it.</source>
        <translation>Misafir veya ofis Wi‑Fi ağında telefon bulunamıyor mu? Telefonun erişim noktasını açıp bu bilgisayarı ona bağla.</translation>
    </message>
    <message id="adbMissing">
        <source>adb not found – USB for Android needs Android platform-tools.</source>
        <translation>adb bulunamadı – Android’de USB için Android platform-tools gerekir.</translation>
    </message>
    <message id="usbReady">
        <source>USB ready: {count} Android device(s)</source>
        <translation>USB hazır: {count} Android cihaz</translation>
    </message>
    <message id="trustedDevices">
        <source>Saved phones</source>
        <translation>Kayıtlı telefonlar</translation>
    </message>
    <message id="forget">
        <source>Forget</source>
        <translation>Unut</translation>
    </message>
    <message id="stats">
        <source>Statistics</source>
        <translation>İstatistikler</translation>
    </message>
    <message id="transport">
        <source>Link</source>
        <translation>Bağlantı türü</translation>
    </message>
    <message id="codec">
        <source>Codec</source>
        <translation>Kodek</translation>
    </message>
    <message id="inputFps">
        <source>Input FPS</source>
        <translation>Giriş FPS</translation>
    </message>
    <message id="outputFps">
        <source>Output FPS</source>
        <translation>Çıkış FPS</translation>
    </message>
    <message id="processing">
        <source>Processing</source>
        <translation>İşleme süresi</translation>
    </message>
    <message id="resolution">
        <source>Resolution</source>
        <translation>Çözünürlük</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>İptal</translation>
    </message>
    <message id="save">
        <source>Save</source>
        <translation>Kaydet</translation>
    </message>
    <message id="devices">
        <source>Devices</source>
        <translation>Cihazlar</translation>
    </message>
    <message id="noPhones">
        <source>No phone connected</source>
        <translation>Bağlı telefon yok</translation>
    </message>
    <message id="activeSource">
        <source>Active source</source>
        <translation>Etkin kaynak</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Bağlantıyı kes</translation>
    </message>
    <message id="pip">
        <source>Picture in picture</source>
        <translation>Resim içinde resim</translation>
    </message>
    <message id="pipSource">
        <source>Second camera</source>
        <translation>İkinci kamera</translation>
    </message>
    <message id="none">
        <source>None</source>
        <translation>Yok</translation>
    </message>
    <message id="phoneCamera">
        <source>Phone camera</source>
        <translation>Telefon kamerası</translation>
    </message>
    <message id="lens">
        <source>Lens</source>
        <translation>Mercek</translation>
    </message>
    <message id="frameRate">
        <source>Frame rate</source>
        <translation>Kare hızı</translation>
    </message>
    <message id="profile">
        <source>Stream profile</source>
        <translation>Yayın profili</translation>
    </message>
    <message id="orientation">
        <source>Orientation</source>
        <translation>Yön</translation>
    </message>
    <message id="landscape">
        <source>Landscape</source>
        <translation>Yatay</translation>
    </message>
    <message id="portrait">
        <source>Portrait</source>
        <translation>Dikey</translation>
    </message>
    <message id="dimScreen">
        <source>Dim screen</source>
        <translation>Ekranı karart</translation>
    </message>
    <message id="zoom">
        <source>Zoom</source>
        <translation>Yakınlaştırma</translation>
    </message>
    <message id="focus">
        <source>Focus</source>
        <translation>Odak</translation>
    </message>
    <message id="exposure">
        <source>Exposure</source>
        <translation>Pozlama</translation>
    </message>
    <message id="whiteBalance">
        <source>White balance</source>
        <translation>Beyaz dengesi</translation>
    </message>
    <message id="iso">
        <source>ISO</source>
        <translation>ISO değeri</translation>
    </message>
    <message id="shutter">
        <source>Shutter</source>
        <translation>Enstantane</translation>
    </message>
    <message id="auto">
        <source>Auto</source>
        <translation>Otomatik</translation>
    </message>
    <message id="locked">
        <source>Locked</source>
        <translation>Kilitli</translation>
    </message>
    <message id="manual">
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message id="tapToFocus">
        <source>Click the preview to focus</source>
        <translation>Odaklamak için önizlemeye tıkla</translation>
    </message>
    <message id="front">
        <source>Front</source>
        <translation>Ön</translation>
    </message>
    <message id="back">
        <source>Back</source>
        <translation>Arka</translation>
    </message>
    <message id="output">
        <source>Output</source>
        <translation>Çıkış</translation>
    </message>
    <message id="outputSize">
        <source>Output size</source>
        <translation>Çıkış boyutu</translation>
    </message>
    <message id="fit">
        <source>Fit</source>
        <translation>Sığdırma</translation>
    </message>
    <message id="fitFill">
        <source>Fill</source>
        <translation>Doldur</translation>
    </message>
    <message id="fitFit">
        <source>Fit</source>
        <translation>Sığdır</translation>
    </message>
    <message id="fitStretch">
        <source>Stretch</source>
        <translation>Uzat</translation>
    </message>
    <message id="flip">
        <source>Flip</source>
        <translation>Ters çevir</translation>
    </message>
    <message id="crop">
        <source>Crop</source>
        <translation>Kırp</translation>
    </message>
    <message id="brightness">
        <source>Brightness</source>
        <translation>Parlaklık</translation>
    </message>
    <message id="contrast">
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message id="saturation">
        <source>Saturation</source>
        <translation>Doygunluk</translation>
    </message>
    <message id="gamma">
        <source>Gamma</source>
        <translation>Gama</translation>
    </message>
    <message id="temperature">
        <source>Temperature</source>
        <translation>Sıcaklık</translation>
    </message>
    <message id="tint">
        <source>Tint</source>
        <translation>Ton</translation>
    </message>
    <message id="hue">
        <source>Hue</source>
        <translation>Renk tonu</translation>
    </message>
    <message id="sharpness">
        <source>Sharpness</source>
        <translation>Netlik</translation>
    </message>
    <message id="vignette">
        <source>Vignette</source>
        <translation>Vinyet</translation>
    </message>
    <message id="lowLight">
        <source>Low-light boost</source>
        <translation>Düşük ışık desteği</translation>
    </message>
    <message id="reset">
        <source>Reset</source>
        <translation>Sıfırla</translation>
    </message>
    <message id="filter">
        <source>Filter</source>
        <translation>Filtre</translation>
    </message>
    <message id="filterStrength">
        <source>Filter strength</source>
        <translation>Filtre gücü</translation>
    </message>
    <message id="filter_none">
        <source>None</source>
        <translation>Yok</translation>
    </message>
    <message id="filter_mono">
        <source>Mono</source>
        <translation>Siyah beyaz</translation>
    </message>
    <message id="filter_sepia">
        <source>Sepia</source>
        <translation>Sepya</translation>
    </message>
    <message id="filter_vivid">
        <source>Vivid</source>
        <translation>Canlı</translation>
    </message>
    <message id="filter_warm">
        <source>Warm</source>
        <translation>Sıcak</translation>
    </message>
    <message id="filter_cool">
        <source>Cool</source>
        <translation>Soğuk</translation>
    </message>
    <message id="filter_fade">
        <source>Fade</source>
        <translation>Soluk</translation>
    </message>
    <message id="filter_noir">
        <source>Noir</source>
        <translation>Kara film</translation>
    </message>
    <message id="filter_chrome">
        <source>Chrome</source>
        <translation>Krom</translation>
    </message>
    <message id="filter_invert">
        <source>Invert</source>
        <translation>Negatif</translation>
    </message>
    <message id="presets">
        <source>Presets</source>
        <translation>Hazır ayarlar</translation>
    </message>
    <message id="savePreset">
        <source>Save preset</source>
        <translation>Hazır ayarı kaydet</translation>
    </message>
    <message id="presetName">
        <source>Preset name</source>
        <translation>Hazır ayar adı</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Sil</translation>
    </message>
    <message id="background">
        <source>Background</source>
        <translation>Arka plan</translation>
    </message>
    <message id="bgNone">
        <source>None</source>
        <translation>Yok</translation>
    </message>
    <message id="bgBlur">
        <source>Blur</source>
        <translation>Bulanıklık</translation>
    </message>
    <message id="bgReplace">
        <source>Replace</source>
        <translation>Değiştir</translation>
    </message>
    <message id="bgColor">
        <source>Colour</source>
        <translation>Renk</translation>
    </message>
    <message id="chooseImage">
        <source>Choose image…</source>
        <translation>Görsel seç…</translation>
    </message>
    <message id="chromaKey">
        <source>Chroma key</source>
        <translation>Yeşil perde</translation>
    </message>
    <message id="threshold">
        <source>Threshold</source>
        <translation>Eşik</translation>
    </message>
    <message id="smoothness">
        <source>Smoothness</source>
        <translation>Yumuşaklık</translation>
    </message>
    <message id="spill">
        <source>Spill suppression</source>
        <translation>Renk taşmasını bastırma</translation>
    </message>
    <message id="beauty">
        <source>Beautify</source>
        <translation>Güzelleştir</translation>
    </message>
    <message id="autoFrame">
        <source>Auto-framing</source>
        <translation>Otomatik çerçeveleme</translation>
    </message>
    <message id="overlay">
        <source>Overlay</source>
        <translation>Bindirme</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Kaldır</translation>
    </message>
    <message id="timeLapse">
        <source>Time-lapse</source>
        <translation>Hızlandırılmış çekim</translation>
    </message>
    <message id="imageFiles">
        <source>images</source>
        <translation>görseller</translation>
    </message>
    <message id="phone">
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message id="micMuted">
        <source>Phone microphone muted</source>
        <translation>Telefon mikrofonu kapalı</translation>
    </message>
    <message id="stereo">
        <source>Stereo</source>
        <translation>Stereo ses</translation>
    </message>
    <message id="sampleRate">
        <source>Sample rate</source>
        <translation>Örnekleme hızı</translation>
    </message>
    <message id="monitorAudio">
        <source>Play phone audio</source>
        <translation>Telefon sesini çal</translation>
    </message>
    <message id="micOutput">
        <source>Microphone output device</source>
        <translation>Mikrofon çıkış cihazı</translation>
    </message>
    <message id="micOutputHint">
        <source>Pick &quot;Tavio Microphone&quot; to use the phone as a system microphone.</source>
        <translation>Telefonu sistem mikrofonu yapmak için &quot;Tavio Microphone&quot;u seç.</translation>
    </message>
    <message id="systemDefault">
        <source>System default</source>
        <translation>Sistem varsayılanı</translation>
    </message>
    <message id="apply">
        <source>Apply</source>
        <translation>Uygula</translation>
    </message>
    <message id="installBlackHole">
        <source>Create Tavio Microphone</source>
        <translation>Tavio Microphone’u oluştur</translation>
    </message>
    <message id="blackHoleMissing">
        <source>Tavio Microphone is not set up yet. Create it to use the phone as a system microphone.</source>
        <translation>Tavio Microphone henüz kurulmadı. Telefonu sistem mikrofonu yapmak için onu oluştur.</translation>
    </message>
    <message id="virtualCamera">
        <source>Virtual camera</source>
        <translation>Sanal kamera</translation>
    </message>
    <message id="tavioCamera">
        <source>Tavio Camera</source>
        <translation>Tavio Camera</translation>
    </message>
    <message id="vcamInUse">
        <source>In use by an app</source>
        <translation>Bir uygulama kullanıyor</translation>
    </message>
    <message id="vcamIdle">
        <source>Ready – pick &quot;Tavio Camera&quot; in your app</source>
        <translation>Hazır – uygulamanda &quot;Tavio Camera&quot;yı seç</translation>
    </message>
    <message id="vcamNotInstalled">
        <source>Not installed</source>
        <translation>Kurulu değil</translation>
    </message>
    <message id="vcamAwaitingApproval">
        <source>Waiting for the camera driver – enter the administrator password</source>
        <translation>Kamera sürücüsü bekleniyor – yönetici parolasını gir</translation>
    </message>
    <message id="openSystemSettings">
        <source>Approve in the password prompt</source>
        <translation>Parola penceresinde onayla</translation>
    </message>
    <message id="vcamInstall">
        <source>Install Tavio Camera</source>
        <translation>Tavio Camera’yı kur</translation>
    </message>
    <message id="vcamUninstall">
        <source>Uninstall Tavio Camera</source>
        <translation>Tavio Camera’yı kaldır</translation>
    </message>
    <message id="vcamAutoStart">
        <source>Start virtual camera with Tavio</source>
        <translation>Sanal kamerayı Tavio ile başlat</translation>
    </message>
    <message id="closeToTray">
        <source>Keep running in the tray when closed</source>
        <translation>Kapatınca sistem tepsisinde çalışmaya devam et</translation>
    </message>
    <message id="desktopNotifications">
        <source>Notify me while the window is hidden</source>
        <translation>Pencere gizliyken bildirim göster</translation>
    </message>
    <message id="startAtLogin">
        <source>Start Tavio when I log in</source>
        <translation>Oturum açtığımda Tavio’yu başlat</translation>
    </message>
    <message id="previewMode">
        <source>Preview</source>
        <translation>Önizleme</translation>
    </message>
    <message id="previewModeHint">
        <source>Only the in-app preview. Tavio Camera stays full quality.</source>
        <translation>Yalnızca uygulama içi önizleme. Tavio Camera tam kalitede kalır.</translation>
    </message>
    <message id="previewQuality">
        <source>Lossless</source>
        <translation>Kayıpsız</translation>
    </message>
    <message id="previewPerformance">
        <source>Performance</source>
        <translation>Performans</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Dil</translation>
    </message>
    <message id="turkish">
        <source>Türkçe</source>
        <translation>Türkçe</translation>
    </message>
    <message id="english">
        <source>English</source>
        <translation>English</translation>
    </message>
    <message id="recordings">
        <source>Recordings</source>
        <translation>Kayıtlar</translation>
    </message>
    <message id="openFolder">
        <source>Open folder</source>
        <translation>Klasörü aç</translation>
    </message>
    <message id="about">
        <source>About</source>
        <translation>Hakkında</translation>
    </message>
    <message id="aboutDetail">
        <source>Tavio Camera: PipeWire camera · AI: OpenCV DNN</source>
        <translation>Tavio Camera: PipeWire kamerası · Yapay zekâ: OpenCV DNN</translation>
    </message>
    <message id="show">
        <source>Show Tavio</source>
        <translation>Tavio’yu göster</translation>
    </message>
    <message id="quit">
        <source>Quit</source>
        <translation>Çık</translation>
    </message>
    <message id="vcamWaiting">
        <source>Waiting for connection…</source>
        <translation>Bağlantı bekleniyor…</translation>
    </message>
    <message id="keyboardShortcuts">
        <source>Keyboard shortcuts</source>
        <translation>Klavye kısayolları</translation>
    </message>
    <message id="shortcutPanels">
        <source>panels</source>
        <translation>paneller</translation>
    </message>
    <message id="shortcutSnapshot">
        <source>snapshot</source>
        <translation>fotoğraf</translation>
    </message>
    <message id="shortcutRecord">
        <source>start or stop recording</source>
        <translation>kaydı başlat veya durdur</translation>
    </message>
    <message id="shortcutFullScreen">
        <source>full screen</source>
        <translation>tam ekran</translation>
    </message>
    <message id="shortcutClose">
        <source>close the panel or dialog</source>
        <translation>paneli veya pencereyi kapat</translation>
    </message>
    <message id="shortcutQuit">
        <source>quit</source>
        <translation>çık</translation>
    </message>
    <message id="startRecording">
        <source>Start recording</source>
        <translation>Kaydı başlat</translation>
    </message>
    <message id="recordingElapsed">
        <source>Recording, {time}</source>
        <translation>Kaydediliyor, {time}</translation>
    </message>
    <message id="savingRecording">
        <source>Saving recording</source>
        <translation>Video kaydediliyor</translation>
    </message>
    <message id="muteMicrophone">
        <source>Mute microphone</source>
        <translation>Mikrofonu kapat</translation>
    </message>
    <message id="unmuteMicrophone">
        <source>Unmute microphone</source>
        <translation>Mikrofonu aç</translation>
    </message>
    <message id="panHorizontal">
        <source>Pan left or right</source>
        <translation>Sola veya sağa kaydır</translation>
    </message>
    <message id="panVertical">
        <source>Pan up or down</source>
        <translation>Yukarı veya aşağı kaydır</translation>
    </message>
</context>
</TS>
