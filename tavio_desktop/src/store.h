// The receiver's persistent settings: a thin typed layer over QSettings ("Tavio"/"Tavio", native
// format: $XDG_CONFIG_HOME/Tavio/Tavio.conf). Nothing is cached here: every getter reads QSettings
// and every setter writes and syncs it, so the file is always the truth.
#pragma once

#include <QSettings>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tavio_native/output_settings.h"

namespace tavio::app {

// Device id -> display name, in the order the names were first remembered.
using DeviceNames = std::vector<std::pair<std::string, std::string>>;
// Preset name -> settings, in the order the presets were first saved.
using Presets = std::vector<std::pair<std::string, OutputSettings>>;

class Store {
 public:
  // Opens the settings and makes sure the receiver has an id and a PIN.
  static std::unique_ptr<Store> open();

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::string receiverId() const;
  std::string pin() const;
  bool requirePin() const;
  std::vector<std::string> trusted() const;  // device ids, oldest first, no duplicates
  DeviceNames deviceNames() const;
  std::string receiverName() const;
  OutputSettings output() const;
  Presets presets() const;
  std::optional<std::string> audioOutputId() const;
  std::optional<std::string> overlayImagePath() const;
  std::optional<std::string> backgroundImagePath() const;
  bool closeToTray() const;
  // Notices go to the desktop's notification service while the window is hidden.
  bool desktopNotifications() const;
  bool vcamAutoStart() const;
  std::string previewMode() const;  // "quality" or "performance"
  // What the pairing code leads to: "app" (the companion app's link) or "browser".
  std::string pairingMode() const;
  std::optional<std::string> language() const;

  // A setter given nullopt removes its key, so the default applies again.
  void setRequirePin(bool value);
  void setReceiverName(const std::string& name);
  void setOutput(const OutputSettings& settings);
  void setAudioOutputId(const std::optional<std::string>& id);
  void setOverlayImagePath(const std::optional<std::string>& path);
  void setBackgroundImagePath(const std::optional<std::string>& path);
  void setCloseToTray(bool value);
  void setDesktopNotifications(bool value);
  void setVcamAutoStart(bool value);
  void setPreviewMode(const std::string& mode);
  void setPairingMode(const std::string& mode);
  void setLanguage(const std::optional<std::string>& code);

  void trust(const std::string& deviceId);
  void forget(const std::string& deviceId);
  // Names the device. Other devices already known under the same name (ignoring case) are
  // dropped from the names and lose their trust: it is the same phone under a new id.
  void rememberName(const std::string& deviceId, const std::string& name);
  // A new PIN; every phone has to enter it once, so the trusted list is emptied.
  std::string rotatePin();
  void savePreset(const std::string& name, const OutputSettings& settings);
  void deletePreset(const std::string& name);

 private:
  Store();

  QVariant _read(const char* key) const;
  std::optional<std::string> _readText(const char* key) const;
  void _write(const char* key, const QVariant& value);
  void _writeOrRemove(const char* key, const std::optional<std::string>& value);
  // Syncs pending changes to the file, keeping the file owner-only.
  void _commit();
  void _writeTrusted(const std::vector<std::string>& ids);

  QSettings _settings;
};

}  // namespace tavio::app
