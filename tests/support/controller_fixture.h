// The setup every suite that drives a ReceiverController shares: a private settings file and XDG
// folders, a fake adb that lists no devices, no system bus (so nothing is advertised), ports of
// this process, a short close grace and the controller's notices collected. SetUp starts the
// controller after the suite's prepare(); TearDown shuts it down. For suites that link
// tavio_desktop.
#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "event_loop.h"
#include "fake_adb.h"
#include "receiver_controller.h"
#include "test_phone.h"
#include "test_ports.h"

namespace testsupport {

class ControllerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    sdk.install("platform-tools/adb", "adb");
    sdk.setDevices("List of devices attached\n");
    env = fakeadb::offlineEnvironment(sdk, dir.filePath("no-bus"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    store = tavio::app::Store::open();
    controller = std::make_unique<tavio::app::ReceiverController>(*store, serverOptions(),
                                                                  tavio::app::AdbBridge::Options{}, media());
    QObject::connect(controller.get(), &tavio::app::ReceiverController::notices, controller.get(),
                     [this](const tavio::app::Notice& n) { notices.push_back(n); });
    prepare();
    await(controller->start());
  }

  // The controller goes here, before the suite's members it may use (its media) are destroyed.
  void TearDown() override {
    if (controller) await(controller->shutdown());
    // Output still being applied when the shutdown ended gets its plug-in replies while the
    // controller and the suite's fake plug-in are still here.
    settle();
    controller.reset();
  }

  // The controller's ports and a close grace that keeps shutdowns short.
  static lumacast::SignalingOptions serverOptions() {
    lumacast::SignalingOptions options;
    options.firstPort = serverPorts().first;
    options.lastPort = serverPorts().last;
    options.closeGrace = std::chrono::milliseconds(500);
    return options;
  }

  // What the controller drives media with; by default nothing (it makes stand-ins of its own).
  virtual tavio::app::ReceiverMedia media() { return {}; }

  // The suite's own settings, devices and answers, after the controller is made and before it starts.
  virtual void prepare() {}

  // A phone that joined with the PIN.
  std::unique_ptr<TestPhone> join(const std::string& deviceId, const std::string& name) {
    auto phone = std::make_unique<TestPhone>();
    EXPECT_TRUE(phone->open(controller->phones().port()));
    auto answer = phone->hello(deviceId, store->pin(), name);
    EXPECT_TRUE(answer && (*answer)["t"] == "welcome") << deviceId;
    return phone;
  }

  QTemporaryDir dir;
  fakeadb::Sdk sdk;
  std::unique_ptr<fakeadb::Environment> env;
  std::unique_ptr<tavio::app::Store> store;
  std::unique_ptr<tavio::app::ReceiverController> controller;
  std::vector<tavio::app::Notice> notices;
};

}  // namespace testsupport
