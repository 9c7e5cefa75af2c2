// The shared controller fixture with phones whose media is faked: an engine the test drives, a
// plug-in answered in the test, and private XDG pictures and videos folders.
#pragma once

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include "controller_fixture.h"
#include "media_fakes.h"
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

class ControllerMediaTest : public testsupport::ControllerFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Qt finds the user's media folders in $XDG_CONFIG_HOME/user-dirs.dirs.
    QFile userDirs(dir.filePath("user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\nXDG_VIDEOS_DIR=\"%2\"\n")
                       .arg(dir.filePath("Pictures"), dir.filePath("Videos"))
                       .toUtf8());
    userDirs.close();
    // An installed camera, so that start posts no notice; a test's prepare may say otherwise.
    plugin.replies["virtualCameraStatus"] = cameraStatus(true, false);
    ControllerFixture::SetUp();
  }

  ReceiverMedia media() override {
    ReceiverMedia media;
    media.engine = &engine;
    media.native = &native;
    // Each phone's renderer gets the next texture id: 7, 8, ...
    media.renderer = [this] { return std::make_unique<FakeRenderer>(rendererLog, nextTexture++); };
    return media;
  }

  static toolkit::Map cameraStatus(bool registered, bool running) {
    toolkit::Map status;
    status.set("loaded", true);
    status.set("registered", registered);
    status.set("running", running);
    status.set("connected", false);
    status.set("awaitingApproval", false);
    return status;
  }

  // A phone joins, offers, and the engine reports its stream.
  std::unique_ptr<TestPhone> joinWithStream(const std::string& deviceId) {
    auto phone = std::make_unique<TestPhone>();
    EXPECT_TRUE(phone->open(controller->phones().port()));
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

  FakeEngine engine;
  toolkit::QtMessenger messenger;
  FakePlugin plugin{messenger};
  TavioNative native{messenger};
  std::vector<std::string> rendererLog;
  std::int64_t nextTexture = 7;
};

