// The tavio executable as a user starts it: headless, fresh settings, private home and runtime
// directory, beside a private session bus, PipeWire and WirePlumber (with_camera_services.sh).
// With no one asked for anything, it installs the camera extension and a Chromium phone's picture
// becomes "Tavio Camera" for a pipewiresrc reader.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <iostream>
#include <optional>

#include "camera_colour.h"
#include "chromium_phone.h"

using namespace std::chrono_literals;
using namespace cameracolour;

namespace {

void writeScript(const QString& path, const QByteArray& body) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n" + body);
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

template <typename Predicate>
bool within(std::chrono::milliseconds limit, Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QThread::msleep(100);
  }
  return true;
}

std::optional<pid_t> readPid(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  bool ok = false;
  const int pid = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
  return ok && pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

TEST(TavioCameraRun, PhonePictureBecomesTheSystemCameraWithoutAPrompt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The receiver's log, when something went wrong.
  struct LogOnFailure {
    QString path;
    ~LogOnFailure() {
      QFile log(path);
      if (::testing::Test::HasFailure() && log.open(QIODevice::ReadOnly)) std::cerr << log.readAll().toStdString();
    }
  } logOnFailure{dir.filePath("tavio.log")};
  const QString bin = dir.filePath("bin");
  QDir().mkpath(bin);
  // No adb server; and anything that would ask for a password is recorded instead.
  writeScript(bin + "/adb", "[ \"$1\" = devices ] && echo 'List of devices attached'\nexit 0\n");
  for (const char* asker : {"pkexec", "sudo", "systemd-ask-password"}) {
    writeScript(bin + "/" + asker, "echo \"$0 $*\" >> '" + dir.filePath("asked").toUtf8() + "'\nexit 1\n");
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  ASSERT_FALSE(runtime.isEmpty()) << "run through with_camera_services.sh";

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  environment.insert("PATH", bin + ":" + environment.value("PATH"));
  environment.insert("ANDROID_HOME", dir.filePath("no-sdk"));
  environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
  environment.remove("QT_QPA_PLATFORM");
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  QProcess tavio;
  tavio.setProcessEnvironment(environment);
  tavio.setStandardInputFile(QProcess::nullDevice());
  tavio.setStandardOutputFile(dir.filePath("tavio.log"));
  tavio.setProcessChannelMode(QProcess::MergedChannels);
  tavio.start(QStringLiteral(TAVIO_BINARY), {});
  ASSERT_TRUE(tavio.waitForStarted());

  const QString pidPath = runtime + "/tavio-camera.pid";
  ASSERT_TRUE(within(30s, [&] { return readPid(pidPath).has_value(); }));
  const pid_t extension = *readPid(pidPath);
  ASSERT_TRUE(within(30s, [&] {
    QFile log(dir.filePath("tavio.log"));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("signalling server listening");
  }));
  QSettings settings(dir.filePath("config/Tavio/Tavio.conf"), QSettings::IniFormat);
  ChromiumPhoneOptions options;
  options.deviceId = "run";
  options.pin = settings.value("pin").toString().toStdString();
  ASSERT_EQ(options.pin.size(), 6u);
  auto phone = std::make_unique<ChromiumPhone>(47800, options);

  EXPECT_TRUE(readsAs(1280, 720, isGreen, 90s));
  EXPECT_TRUE(readsAs(1920, 1080, isGreen, 30s));
  // Without the phone the app's placeholder goes out.
  phone->kill();
  EXPECT_TRUE(readsAs(1280, 720, isPlaceholder, 30s));

  ::kill(static_cast<pid_t>(tavio.processId()), SIGINT);
  ASSERT_TRUE(tavio.waitForFinished(15000));
  EXPECT_EQ(tavio.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("asked"))) << "something asked for a password";

  // The camera stays installed after the app quits, as a system camera does; the test removes it.
  EXPECT_EQ(::kill(extension, 0), 0);
  ::kill(extension, SIGTERM);
  EXPECT_TRUE(within(10s, [&] { return ::kill(extension, 0) != 0; }));
  QFile::remove(pidPath);
}

}  // namespace
