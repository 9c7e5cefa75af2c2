// Fake adb executables for tests: shell scripts that list the devices written to a file, fail
// "reverse" for serials (or serial and port) marked so, sleep in commands marked so, and log every
// call (one line, each argument in brackets, prefixed with the fake's label). Also swaps the environment variables adb is found through.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace fakeadb {

class Sdk {
 public:
  Sdk() : root_(dir_.path()) {}

  QString root() const { return root_; }
  QString logPath() const { return root_ + "/calls.log"; }

  // Writes a fake adb at `path` (relative to the root unless absolute); `versionOk` decides whether
  // "adb version" succeeds.
  QString install(const QString& path, const QString& label, bool versionOk = true) const {
    const QString file = QDir::isAbsolutePath(path) ? path : root_ + "/" + path;
    QDir().mkpath(QFileInfo(file).path());
    QFile script(file);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral(
                     "#!/bin/sh\n"
                     "line='%1'\n"
                     "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                     "echo \"$line\" >> '%2'\n"
                     "command=$1; [ \"$1\" = -s ] && command=$3\n"
                     "if [ -e \"%4/hang-$command\" ]; then echo $$ > \"%4/hang-$command.pid\"; exec /bin/sleep 600; fi\n"
                     "case \"$1\" in\n"
                     "  version) echo 'Android Debug Bridge version 1.0.41'; exit %3;;\n"
                     "  devices) /bin/cat '%4/devices.txt' 2>/dev/null; exit $?;;\n"
                     "  -s) if [ -e \"%4/fail-$2\" ] || [ -e \"%4/fail-$2-$4\" ]; then\n"
                     "        echo \"error: device '$2' not found\" >&2; exit 1; fi; exit 0;;\n"
                     "esac\n"
                     "exit 1\n")
                     .arg(label, logPath(), versionOk ? QStringLiteral("0") : QStringLiteral("1"), root_)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
  }

  void setDevices(const QString& listing) const { writeFile("devices.txt", listing); }
  // Every reverse for the serial fails, or with a port only the one for "tcp:<port>".
  void failReverse(const QString& serial, bool fail, std::optional<int> port = std::nullopt) const {
    const QString name = "fail-" + serial + (port ? QStringLiteral("-tcp:%1").arg(*port) : QString());
    if (fail) {
      writeFile(name, "");
    } else {
      QFile::remove(root_ + "/" + name);
    }
  }

  // "version", "devices" or "reverse" sleeps from now on (as the process whose id hungPid gives).
  void hang(const QString& command) const { writeFile("hang-" + command, ""); }
  std::optional<qint64> hungPid(const QString& command) const {
    QFile file(root_ + "/hang-" + command + ".pid");
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
  }

  QStringList calls() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  qsizetype count(const QString& call) const { return calls().count(call); }

 private:
  void writeFile(const QString& name, const QString& text) const {
    QFile file(root_ + "/" + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
  }

  QTemporaryDir dir_;
  QString root_;
};

// Sets (or, with nullopt, unsets) environment variables for the life of the object.
class Environment {
 public:
  explicit Environment(const std::map<QString, std::optional<QString>>& values) {
    for (const auto& [name, value] : values) {
      const QByteArray key = name.toUtf8();
      saved_[key] = qEnvironmentVariableIsSet(key) ? std::optional<QByteArray>(qgetenv(key)) : std::nullopt;
      if (value) {
        qputenv(key, value->toUtf8());
      } else {
        qunsetenv(key);
      }
    }
  }
  ~Environment() {
    for (const auto& [key, value] : saved_) {
      if (value) {
        qputenv(key, *value);
      } else {
        qunsetenv(key);
      }
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// For tests that run a whole receiver: the fake adb installed under `sdk` comes first (so no real
// adb server starts) and the system bus is a socket that does not exist (so nothing is advertised).
inline std::unique_ptr<Environment> offlineEnvironment(const Sdk& sdk, const QString& missingBus) {
  return std::make_unique<Environment>(std::map<QString, std::optional<QString>>{
      {"ANDROID_HOME", sdk.root()},
      {"PATH", sdk.root() + "/platform-tools:" + qEnvironmentVariable("PATH")},
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + missingBus},
  });
}

}  // namespace fakeadb
