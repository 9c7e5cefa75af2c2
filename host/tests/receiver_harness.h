// The receiver as the tavio executable assembles it (the native plug-in loaded from its library,
// the GStreamer engine, the app with fresh settings), for tests that bring headless Chromium
// phones. What the pipeline sees is read through the native channel.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chromium_phone.h"
#include "event_loop.h"
#include "extension_installer.h"
#include "fake_adb.h"
#include "native_plugin.h"
#include "tavio_app.h"
#include "toolkit/qt_plugin_registrar.h"

namespace receivertest {

using namespace std::chrono_literals;

// One plug-in for the whole run, as in the app; it ends while Qt still runs.
class NativePlugin : public ::testing::Environment {
 public:
  void SetUp() override {
    registrar_ = std::make_unique<toolkit::QtPluginRegistrar>(toolkit::QtMessenger::instance(),
                                                              toolkit::QtTextureRegistry::instance());
    ASSERT_TRUE(tavio::host::registerNativePlugin(*registrar_, QStringLiteral(TAVIO_NATIVE_PLUGIN_PATH)));
  }
  void TearDown() override { registrar_.reset(); }

 private:
  std::unique_ptr<toolkit::QtPluginRegistrar> registrar_;
};


class ReceiverHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("config")));
    // Snapshots go to the XDG pictures folder, which Qt reads from user-dirs.dirs.
    QDir().mkpath(dir.filePath("config"));
    QFile userDirs(dir.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\n").arg(dir.filePath("Pictures")).toUtf8());
    userDirs.close();
    if (ownRuntimeDirectory()) {
      // The camera extension the app starts keeps its socket and pid file here.
      QDir().mkpath(dir.filePath("run"));
      QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("run")));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    // No adb server and no mDNS from a test.
    sdk.install("platform-tools/adb", "adb");
    sdk.setDevices("List of devices attached\n");
    env = fakeadb::offlineEnvironment(sdk, dir.filePath("no-bus"));
    app = std::make_unique<tavio::app::TavioApp>();
    testsupport::await(app->run());
    ASSERT_NE(controller()->phones().server(), nullptr);
  }

  void TearDown() override {
    phones.clear();
    testsupport::await(app->quit());
    app.reset();
    // An extension the app started and the test did not remove goes with the test.
    if (const std::optional<pid_t> pid = extensionPid()) ::kill(*pid, SIGTERM);
  }

  // The camera extension the app started as a detached process.
  static std::optional<pid_t> extensionPid() {
    QFile file(QString::fromStdString(tavio::TavioExtensionInstaller::PidPath()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const pid_t pid = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
    return ok && pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
  }

  // False when a wrapper provides the runtime directory (with PipeWire in it).
  virtual bool ownRuntimeDirectory() const { return true; }

  tavio::app::ReceiverController* controller() const { return app->controller(); }

  ChromiumPhone& phone(const std::string& device, int width = 1280, int height = 720) {
    ChromiumPhoneOptions options;
    options.deviceId = device;
    options.width = width;
    options.height = height;
    return phone(std::move(options));
  }

  // A phone with these options, named after its device, paired with this receiver's PIN.
  ChromiumPhone& phone(ChromiumPhoneOptions options) {
    options.name = "Phone " + options.deviceId;
    options.pin = controller()->phones().pin().toStdString();
    phones.push_back(std::make_unique<ChromiumPhone>(controller()->phones().port(), options));
    return *phones.back();
  }

  // The controller's snapshot as its PNG file decodes; a null picture when none was saved. The
  // file is removed once read.
  QImage snapshot() const {
    std::optional<tavio::app::Notice> saved;
    const QMetaObject::Connection connection = QObject::connect(
        controller(), &tavio::app::ReceiverController::notices, [&](const tavio::app::Notice& notice) {
          if (notice.key == QStringLiteral("snapshotSaved") || notice.key == QStringLiteral("snapshotFailed")) {
            saved = notice;
          }
        });
    testsupport::await(controller()->output().snapshot());
    QObject::disconnect(connection);
    if (!saved || saved->error || !saved->detail) return {};
    QImage picture(*saved->detail);
    QFile::remove(*saved->detail);
    return picture;
  }

  std::shared_ptr<tavio::app::PhoneSlot> slotOf(const std::string& device) const {
    for (const auto& slot : controller()->phones().slots()) {
      if (slot->deviceId() == device) return slot;
    }
    return nullptr;
  }

  static tavio::app::PipelineStats nativeStats() { return testsupport::await(tavio::app::TavioNative::instance().stats()); }

  static std::int64_t pipelineSource() {
    const auto* value = nativeStats().map().find("activeSource");
    return value != nullptr && value->isInt() ? value->asInt() : -2;
  }

  // The pipeline shows this slot's phone: its texture is the active source and frames arrive.
  bool showing(const std::shared_ptr<tavio::app::PhoneSlot>& slot, std::chrono::milliseconds limit = 60s) const {
    return testsupport::waitUntil(
        [&] {
          if (!slot || !slot->textureId()) return false;
          const tavio::app::PipelineStats stats = nativeStats();
          const auto* source = stats.map().find("activeSource");
          return source != nullptr && source->isInt() && source->asInt() == *slot->textureId() && stats.inFps() > 0 &&
                 controller()->phones().activeTextureId() == slot->textureId();
        },
        limit);
  }

  QTemporaryDir dir;
  fakeadb::Sdk sdk;
  std::unique_ptr<fakeadb::Environment> env;
  std::unique_ptr<tavio::app::TavioApp> app;
  std::vector<std::unique_ptr<ChromiumPhone>> phones;
};

}  // namespace receivertest
