// The controller started with phones whose media is faked: an engine the test drives, a plug-in
// answered in the test, a private settings file and private XDG pictures and videos folders.
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "event_loop.h"
#include "fake_adb.h"
#include "media_fakes.h"
#include "receiver_controller.h"
#include "test_phone.h"
#include "test_ports.h"
#include "toolkit/qt_messenger.h"

using namespace std::chrono_literals;
using tavio::app::OutputSettings;
using tavio::app::ReceiverController;
using tavio::app::ReceiverMedia;
using tavio::app::Store;
using tavio::app::TavioNative;
using testsupport::await;
using testsupport::TestPhone;
using testsupport::waitUntil;

class ControllerMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    // Qt finds the user's media folders in $XDG_CONFIG_HOME/user-dirs.dirs.
    QFile userDirs(dir.filePath("user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\nXDG_VIDEOS_DIR=\"%2\"\n")
                       .arg(dir.filePath("Pictures"), dir.filePath("Videos"))
                       .toUtf8());
    userDirs.close();
    sdk.install("platform-tools/adb", "adb");
    env = fakeadb::offlineEnvironment(sdk, dir.filePath("no-bus"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    store = Store::open();
    lumacast::SignalingOptions options;
    options.firstPort = testsupport::serverPorts().first;
    options.lastPort = testsupport::serverPorts().last;
    options.closeGrace = 500ms;
    ReceiverMedia media;
    media.engine = &engine;
    media.native = &native;
    // Each phone's renderer gets the next texture id: 7, 8, ...
    media.renderer = [this] { return std::make_unique<FakeRenderer>(rendererLog, nextTexture++); };
    controller = std::make_unique<ReceiverController>(*store, options, tavio::app::AdbBridge::Options{}, media);
    QObject::connect(controller.get(), &ReceiverController::notices, controller.get(),
                     [this](const tavio::app::Notice& n) { notices.push_back(n); });
    // An installed camera, so that start posts no notice; a test's prepare may say otherwise.
    plugin.replies["virtualCameraStatus"] = cameraStatus(true, false);
    prepare();
    await(controller->start());
  }

  // What the plug-in answers from the start on.
  virtual void prepare() {}

  static toolkit::Map cameraStatus(bool registered, bool running) {
    toolkit::Map status;
    status.set("loaded", true);
    status.set("registered", registered);
    status.set("running", running);
    status.set("connected", false);
    status.set("awaitingApproval", false);
    return status;
  }

  void TearDown() override {
    if (controller) await(controller->shutdown());
  }

  // A phone joins, offers, and the engine reports its stream.
  std::unique_ptr<TestPhone> joinWithStream(const std::string& deviceId) {
    auto phone = std::make_unique<TestPhone>();
    EXPECT_TRUE(phone->open(controller->port()));
    EXPECT_TRUE(phone->hello(deviceId, store->pin(), deviceId));
    const std::size_t before = engine.connections.size();
    phone->sendJson({{"t", "offer"}, {"sdp", "v=0"}});
    EXPECT_TRUE(phone->waitFor("answer"));
    EXPECT_EQ(engine.connections.size(), before + 1);
    engine.connections.back()->handlers.onTrack({std::make_shared<FakeStream>()});
    return phone;
  }

  // An entry of the last "configure" call, or nothing before the first call.
  const toolkit::Value* configured(const std::string& key) const {
    const auto call = plugin.arguments.find("configure");
    return call == plugin.arguments.end() ? nullptr : call->second.asMap().find(key);
  }

  int count(const std::string& call) const {
    return static_cast<int>(std::count(plugin.calls.begin(), plugin.calls.end(), call));
  }

  QTemporaryDir dir;
  fakeadb::Sdk sdk;
  std::unique_ptr<fakeadb::Environment> env;
  std::unique_ptr<Store> store;
  FakeEngine engine;
  toolkit::QtMessenger messenger;
  FakePlugin plugin{messenger};
  TavioNative native{messenger};
  std::vector<std::string> rendererLog;
  std::int64_t nextTexture = 7;
  std::unique_ptr<ReceiverController> controller;
  std::vector<tavio::app::Notice> notices;
};

