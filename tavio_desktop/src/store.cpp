/*
 * Keeps the receiver's identity, PIN, trusted devices and preferences in one QSettings file.
 * Simple values are stored directly, while device names, presets and output settings are stored as
 * JSON text inside a single key. Changes to those collections, and to the trusted list, read the
 * whole value, edit a copy and write it back whole. Every change ends in _commit, which fixes the
 * file's mode before syncing. Getters supply the defaults for absent keys, so a missing key is a
 * normal state.
 */
#include "store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "log.h"
#include "lumacast_protocol/pairing.h"

namespace tavio::app {

namespace {

using Json = nlohmann::ordered_json;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Digits come out lowest first, so each is inserted at the front: 71 gives "z" (35), then "1",
// hence "1z". The do-while makes 0 yield "0" instead of an empty string.
std::string base36(std::uint64_t n) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[n % 36]);
    n /= 36;
  } while (n != 0);
  return text;
}

// The id is "r-", a generated PIN and the current time in microseconds in base 36. The random part
// separates receivers first started at the same moment, the time those that drew the same digits.
std::string newReceiverId() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  return "r-" + lumacast::generatePin() + base36(static_cast<std::uint64_t>(micros));
}

// The file holds the PIN and the trusted ids, so only its owner may read it. QSettings rewrites it
// through a temporary file that takes over the mode of the file it replaces, but a missing file is
// created with the umask's mode (usually world-readable). So before every write the file is made
// to exist with mode 0600; the rewrite then keeps that mode.
void makePrivate(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st;
  if (::stat(name.constData(), &st) != 0) {
    // open with O_CREAT does not create directories, so on a first run the settings folder has to
    // be made before the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // There is no O_TRUNC, so a file that appeared after the stat call keeps its contents.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  ::chmod(name.constData(), 0600);
}

// An indent of -1 puts everything on one line. The replace handler substitutes invalid UTF-8,
// where the default handler would throw, so an odd device name cannot make a save fail.
std::string compactJson(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// "deviceNames" and "presets" are only ever written whole and valid by this class, so a bad value
// comes from an outside edit. Failing would take the app down over a settings typo; instead a
// value that is not a JSON object reads as empty, entries of the wrong kind are skipped, and each
// read that meets either says so in one warning line.
template <typename T, typename Convert>
std::vector<std::pair<std::string, T>> readEntries(const QSettings& settings, const char* key, Convert convert) {
  std::vector<std::pair<std::string, T>> entries;
  // An absent key is the normal state before the first save, so it returns empty without a
  // warning.
  if (!settings.contains(key)) return entries;
  // With exceptions turned off, unparsable text gives a discarded value. That is not an object
  // either, so the check below covers both bad syntax and a wrong top-level type.
  const Json json = Json::parse(settings.value(key).toString().toStdString(), nullptr, false);
  if (!json.is_object()) {
    qCWarning(lcApp, "ignoring corrupt setting %s", key);
    return entries;
  }
  bool skipped = false;
  for (const auto& item : json.items()) {
    // The converter decides what a valid entry is by returning nullopt for the wrong kind. Callers
    // that write the list back store only the entries accepted here.
    if (std::optional<T> value = convert(item.value())) {
      entries.emplace_back(item.key(), std::move(*value));
    } else {
      skipped = true;
    }
  }
  if (skipped) qCWarning(lcApp, "ignoring corrupt entries of setting %s", key);
  return entries;
}

// ordered_json keeps insertion order, so the vector's order survives being saved and read back. A
// plain nlohmann::json would sort the keys.
Json namesJson(const DeviceNames& names) {
  Json json = Json::object();
  for (const auto& [id, name] : names) json[id] = name;
  return json;
}

Json presetsJson(const Presets& presets) {
  Json json = Json::object();
  for (const auto& [name, settings] : presets) json[name] = settings.toJson();
  return json;
}

}  // namespace

Store::Store() : _settings(QSettings::NativeFormat, QSettings::UserScope, "Tavio", "Tavio") {}

std::unique_ptr<Store> Store::open() {
  std::unique_ptr<Store> store(new Store);
  // Also tightens a file left readable by an older run, even when nothing is written now.
  makePrivate(store->_settings.fileName());
  // The id and the PIN are generated only when their key is absent, so both stay the same across
  // restarts.
  if (!store->_settings.contains("receiverId")) store->_write("receiverId", qs(newReceiverId()));
  if (!store->_settings.contains("pin")) store->_write("pin", qs(lumacast::generatePin()));
  return store;
}

QVariant Store::_read(const char* key) const { return _settings.value(key); }

// Keeps an absent key (nullopt) apart from a stored empty string, so callers apply their default
// only to the former.
std::optional<std::string> Store::_readText(const char* key) const {
  if (!_settings.contains(key)) return std::nullopt;
  return _read(key).toString().toStdString();
}

void Store::_write(const char* key, const QVariant& value) {
  _settings.setValue(key, value);
  _commit();
}

void Store::_writeOrRemove(const char* key, const std::optional<std::string>& value) {
  if (value) {
    _write(key, qs(*value));
  } else {
    _settings.remove(key);
    _commit();
  }
}

void Store::_commit() {
  // This has to come before sync, because the rewrite takes over the mode the file has at that
  // moment.
  makePrivate(_settings.fileName());
  _settings.sync();
}

void Store::_writeTrusted(const std::vector<std::string>& ids) {
  QStringList list;
  for (const auto& id : ids) list << qs(id);
  _write("trusted", list);
}

std::string Store::receiverId() const { return _readText("receiverId").value_or(std::string()); }
std::string Store::pin() const { return _readText("pin").value_or(std::string()); }
// An absent key reads as true, so a PIN is required until the setting is turned off.
bool Store::requirePin() const { return _settings.value("requirePin", true).toBool(); }

std::vector<std::string> Store::trusted() const {
  std::vector<std::string> ids;
  for (const QString& id : _read("trusted").toStringList()) {
    std::string text = id.toStdString();
    // Keeps the first occurrence, so a stored list of a, b, a reads as a, b.
    if (std::find(ids.begin(), ids.end(), text) == ids.end()) ids.push_back(std::move(text));
  }
  return ids;
}

DeviceNames Store::deviceNames() const {
  return readEntries<std::string>(_settings, "deviceNames", [](const Json& value) -> std::optional<std::string> {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  });
}

// The host name stands in only while no name is stored, so it follows a renamed machine until the
// user sets one.
std::string Store::receiverName() const {
  if (std::optional<std::string> name = _readText("receiverName")) return *name;
  return QSysInfo::machineHostName().toStdString();
}

OutputSettings Store::output() const {
  const std::optional<std::string> text = _readText("output");
  if (!text) return {};
  const Json json = Json::parse(*text, nullptr, false);
  // Text that does not parse gives default settings instead of an error.
  return json.is_discarded() ? OutputSettings{} : OutputSettings::fromJson(json);
}

Presets Store::presets() const {
  return readEntries<OutputSettings>(_settings, "presets", [](const Json& value) -> std::optional<OutputSettings> {
    if (!value.is_object()) return std::nullopt;
    return OutputSettings::fromJson(value);
  });
}

std::optional<std::string> Store::audioOutputId() const { return _readText("audioOutputId"); }
std::optional<std::string> Store::overlayImagePath() const { return _readText("overlayImage"); }
std::optional<std::string> Store::backgroundImagePath() const { return _readText("backgroundImage"); }
bool Store::closeToTray() const { return _settings.value("closeToTray", true).toBool(); }
bool Store::desktopNotifications() const { return _settings.value("desktopNotifications", true).toBool(); }
bool Store::vcamAutoStart() const { return _settings.value("vcamAutoStart", true).toBool(); }
std::string Store::previewMode() const { return _readText("previewMode").value_or("quality"); }

// Anything other than exactly "browser", including an absent key, reads as "app". setPairingMode
// applies the same rule when writing.
std::string Store::pairingMode() const {
  return _readText("pairingMode") == std::optional<std::string>("browser") ? "browser" : "app";
}
std::optional<std::string> Store::language() const { return _readText("language"); }

void Store::setRequirePin(bool value) { _write("requirePin", value); }
void Store::setReceiverName(const std::string& name) { _write("receiverName", qs(name)); }
void Store::setOutput(const OutputSettings& settings) { _write("output", qs(compactJson(settings.toJson()))); }
void Store::setAudioOutputId(const std::optional<std::string>& id) { _writeOrRemove("audioOutputId", id); }
void Store::setOverlayImagePath(const std::optional<std::string>& path) { _writeOrRemove("overlayImage", path); }
void Store::setBackgroundImagePath(const std::optional<std::string>& path) {
  _writeOrRemove("backgroundImage", path);
}
void Store::setCloseToTray(bool value) { _write("closeToTray", value); }
void Store::setDesktopNotifications(bool value) { _write("desktopNotifications", value); }
void Store::setVcamAutoStart(bool value) { _write("vcamAutoStart", value); }
void Store::setPreviewMode(const std::string& mode) { _write("previewMode", qs(mode)); }

void Store::setPairingMode(const std::string& mode) { _write("pairingMode", qs(mode == "browser" ? mode : "app")); }
void Store::setLanguage(const std::optional<std::string>& code) { _writeOrRemove("language", code); }

void Store::trust(const std::string& deviceId) {
  // Trusting a known id again leaves its position unchanged, so the list stays oldest first.
  std::vector<std::string> ids = trusted();
  if (std::find(ids.begin(), ids.end(), deviceId) == ids.end()) ids.push_back(deviceId);
  _writeTrusted(ids);
}

void Store::forget(const std::string& deviceId) {
  std::vector<std::string> ids = trusted();
  std::erase(ids, deviceId);
  _writeTrusted(ids);

  // Trust and name live under separate keys and are synced one after the other, trust first. An id
  // found in neither leaves the entries as they were.
  DeviceNames names = deviceNames();
  std::erase_if(names, [&](const auto& entry) { return entry.first == deviceId; });
  _write("deviceNames", qs(compactJson(namesJson(names))));
}

void Store::rememberName(const std::string& deviceId, const std::string& name) {
  const QString trimmed = qs(name).trimmed();
  // Only the comparison uses the lowercase form; the name is stored as given, without its outer
  // spaces.
  const QString folded = trimmed.toLower();

  std::vector<std::string> replaced;
  DeviceNames kept;
  for (auto& entry : deviceNames()) {
    // The device's own entry is never counted as replaced, even when its name is unchanged. It
    // stays in the kept list, and that preserves its position.
    if (entry.first != deviceId && qs(entry.second).toLower() == folded) {
      replaced.push_back(entry.first);
    } else {
      kept.push_back(std::move(entry));
    }
  }
  // A name that is blank after trimming is stored as the device id, so the device still has
  // something to show.
  Json json = namesJson(kept);
  // An existing id keeps its place.
  json[deviceId] = trimmed.isEmpty() ? deviceId : trimmed.toStdString();
  _write("deviceNames", qs(compactJson(json)));

  // When no other device had this name, the trusted list is not touched.
  if (replaced.empty()) return;
  std::vector<std::string> ids = trusted();
  // The new id is added before the old ones are erased. With a and b trusted and c taking over a's
  // name, the list goes from a, b to a, b, c and then to b, c.
  if (std::find(ids.begin(), ids.end(), deviceId) == ids.end()) ids.push_back(deviceId);
  std::erase_if(ids, [&](const std::string& id) {
    return std::find(replaced.begin(), replaced.end(), id) != replaced.end();
  });
  _writeTrusted(ids);
}

// The PIN is written first, then the trusted list is emptied. Device names are kept, so a phone
// that pairs again still has its name.
std::string Store::rotatePin() {
  std::string pin = lumacast::generatePin();
  _write("pin", qs(pin));
  _writeTrusted({});
  return pin;
}

void Store::savePreset(const std::string& name, const OutputSettings& settings) {
  Json json = presetsJson(presets());
  // A new name goes last; an existing one keeps its place.
  json[name] = settings.toJson();
  _write("presets", qs(compactJson(json)));
}

// An unknown name removes nothing, and the remaining presets are written back in their old order.
void Store::deletePreset(const std::string& name) {
  Presets all = presets();
  std::erase_if(all, [&](const auto& entry) { return entry.first == name; });
  _write("presets", qs(compactJson(presetsJson(all))));
}

}  // namespace tavio::app
