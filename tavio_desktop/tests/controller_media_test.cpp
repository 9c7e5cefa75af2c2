// The controller with phones whose media is faked: the poll, the output settings and the
// picture-in-picture source when phones leave.
#include <utility>

#include "controller_media_fixture.h"

namespace {

TEST_F(ControllerMediaTest, StartCreatesThePreviewAndAppliesTheOutput) {
  EXPECT_EQ(count("createPreviewTexture()"), 1);
  EXPECT_EQ(count("setPreviewMaxSide()"), 1);
  EXPECT_EQ(count("configure()"), 1);
}

TEST_F(ControllerMediaTest, PollRetapsOnlyWhileNoFramesArrive) {
  plugin.attachAnswer = false;
  auto phone = joinWithStream("a");
  ASSERT_TRUE(waitUntil([&] { return count("attachSource(7)") == 1; }));
  const auto slot = controller->phones().active();
  ASSERT_TRUE(slot);
  EXPECT_FALSE(slot->tapped());

  // Frames arrive (from wherever): the poll leaves the taps alone.
  plugin.attachAnswer = true;
  plugin.statsReply.set("inFps", 30.0);
  ASSERT_TRUE(waitUntil([&] { return count("stats()") >= 2; }, 5s));
  testsupport::pump(1500ms);
  EXPECT_EQ(count("attachSource(7)"), 1);
  EXPECT_EQ(controller->poll().stats().inFps(), 30.0);

  // None arrive: the next poll taps the phone and makes it the pipeline's source with a preview.
  plugin.statsReply.set("inFps", 0.0);
  ASSERT_TRUE(waitUntil([&] { return slot->tapped(); }, 5s));
  EXPECT_EQ(count("attachSource(7)"), 2);
  ASSERT_TRUE(waitUntil([&] { return count("setPreviewEnabled()") >= 1; }, 5s));
  EXPECT_GE(count("setActiveSource(7)"), 1);
  EXPECT_EQ(controller->phones().activeTextureId(), std::optional<std::int64_t>(7));
}

TEST_F(ControllerMediaTest, AnotherPhonesTapDoesNotTakeTheOutput) {
  auto a = joinWithStream("a");
  ASSERT_TRUE(waitUntil([&] { return controller->phones().activeTextureId() == std::optional<std::int64_t>(7); }));
  auto b = joinWithStream("b");
  ASSERT_TRUE(waitUntil([&] { return count("attachSource(8)") == 1; }));
  // The second phone's tap points the pipeline at it; the active phone's source is sent again after.
  ASSERT_TRUE(waitUntil([&] {
    const auto last = std::find_if(plugin.calls.rbegin(), plugin.calls.rend(),
                                   [](const std::string& c) { return c.rfind("setActiveSource", 0) == 0; });
    return last != plugin.calls.rend() && *last == "setActiveSource(7)" && count("setActiveSource(8)") == 1;
  }));
  EXPECT_EQ(controller->phones().active()->deviceId(), "a");
}

TEST_F(ControllerMediaTest, APhoneStillBeingSetUpWhenTheSlotsCloseNeverBecomesActive) {
  auto a = joinWithStream("a");
  ASSERT_TRUE(waitUntil([&] { return controller->phones().activeTextureId() == std::optional<std::int64_t>(7); }));
  // The same phone again. Its old slot's tap is held while it goes, so the new session's stream is
  // there when its slot is set up; that slot's attach is held in turn while a rename closes every slot.
  plugin.hold.insert("detachSource");
  plugin.holdAttach = true;
  auto again = joinWithStream("a");
  ASSERT_TRUE(waitUntil([&] { return plugin.held.count("detachSource") == 1; }));
  plugin.hold.clear();
  std::exchange(plugin.held["detachSource"], nullptr)->success();
  ASSERT_TRUE(waitUntil([&] { return plugin.heldAttach != nullptr; }));
  auto renamed = controller->phones().rename(QStringLiteral("Desk"));
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().empty(); }));
  plugin.holdAttach = false;
  std::exchange(plugin.heldAttach, nullptr)->success(toolkit::Value(true));
  await(std::move(renamed));
  testsupport::pump(300ms);
  EXPECT_EQ(controller->phones().active(), nullptr);
  EXPECT_TRUE(controller->phones().slots().empty());

  auto b = joinWithStream("b");
  ASSERT_TRUE(
      waitUntil([&] { return controller->phones().active() && controller->phones().active()->deviceId() == "b"; }));

  // A click on a phone that has just left changes nothing.
  const auto gone = controller->phones().active();
  b->socket().close();
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().empty() && !controller->phones().active(); }));
  await(controller->phones().setActive(gone));
  EXPECT_EQ(controller->phones().active(), nullptr);
}

TEST_F(ControllerMediaTest, PictureInPictureResetsWhenItsPhoneLeaves) {
  auto a = joinWithStream("a");
  auto b = joinWithStream("b");
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().size() == 2; }));
  OutputSettings::Changes pip;
  pip.pipSource = 8;  // phone b's texture
  await(controller->output().update(controller->output().requested().copyWith(pip)));

  a->socket().close();
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().size() == 1; }));
  testsupport::pump(200ms);
  EXPECT_EQ(controller->output().requested().pipSource, 8);

  const int configured = count("configure()");
  b->socket().close();
  ASSERT_TRUE(waitUntil([&] { return controller->phones().slots().empty(); }));
  ASSERT_TRUE(waitUntil([&] { return controller->output().requested().pipSource == -1; }));
  EXPECT_EQ(count("configure()"), configured + 1);
}

TEST_F(ControllerMediaTest, OutputIsCappedAt2160LinesAndSavedOnceAfterABurst) {
  struct Case {
    int width, height, effectiveWidth, effectiveHeight;
  };
  for (const Case& c : {Case{7680, 4320, 3840, 2160}, Case{1280, 720, 1280, 720}, Case{1001, 4000, 540, 2160}}) {
    OutputSettings::Changes size;
    size.width = c.width;
    size.height = c.height;
    await(controller->output().update(controller->output().requested().copyWith(size)));
    EXPECT_EQ(controller->output().effective().width, c.effectiveWidth) << c.width << "x" << c.height;
    EXPECT_EQ(controller->output().effective().height, c.effectiveHeight) << c.width << "x" << c.height;
    EXPECT_EQ(controller->output().requested().width, c.width);
  }
  // The three changes above came within 600 ms of each other: nothing is saved yet.
  EXPECT_EQ(store->output().width, 1280);
  EXPECT_EQ(store->output().height, 720);
  OutputSettings::Changes last;
  last.fps = 24;
  await(controller->output().update(controller->output().requested().copyWith(last)));
  EXPECT_NE(store->output().fps, 24);
  ASSERT_TRUE(waitUntil([&] { return store->output().fps == 24; }, 3s));
  EXPECT_EQ(store->output().width, 1001);
}

// A first run: the camera is not installed yet.
class FirstRunCameraTest : public ControllerMediaTest {
 protected:
  void prepare() override {
    plugin.replies["virtualCameraStatus"] = cameraStatus(false, false);
    plugin.replies["registerVirtualCamera"] = toolkit::Value(std::int64_t{1});
  }
};

TEST_F(FirstRunCameraTest, InstallsAndSwitchesOnOnceTheCameraAppears) {
  EXPECT_EQ(count("registerVirtualCamera()"), 1);
  testsupport::pump(1500ms);
  EXPECT_EQ(count("startVirtualCamera()"), 0);

  // The extension is up: the next poll finds the camera and switches it on, without a notice.
  plugin.replies["virtualCameraStatus"] = cameraStatus(true, false);
  ASSERT_TRUE(waitUntil([&] { return count("startVirtualCamera()") == 1; }, 5s));
  plugin.replies["virtualCameraStatus"] = cameraStatus(true, true);
  testsupport::pump(2500ms);
  EXPECT_EQ(count("startVirtualCamera()"), 1);
  EXPECT_TRUE(notices.empty());
}

TEST_F(FirstRunCameraTest, FailuresBecomeNoticesUnlessQuiet) {
  plugin.replies["registerVirtualCamera"] = toolkit::Value(std::int64_t{-2});
  await(controller->camera().install());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].key, "vcamFailed");
  EXPECT_TRUE(notices[0].error);
  EXPECT_EQ(notices[0].detail, std::nullopt);

  plugin.errors["startVirtualCamera"] = "Tavio Camera is already in use by another Tavio window";
  await(controller->camera().setRunning(true, true));
  EXPECT_EQ(notices.size(), 1u);
  await(controller->camera().setRunning(true));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].detail, QString("Tavio Camera is already in use by another Tavio window"));

  // The driver step: a remembered refusal is reported, an asked one is not.
  plugin.replies["loadCameraDriver"] = toolkit::Value(std::int64_t{-3});
  await(controller->camera().loadDriver());
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[2].key, "vcamFailed");
  plugin.replies["loadCameraDriver"] = toolkit::Value(std::int64_t{1});
  await(controller->camera().loadDriver(true));
  EXPECT_EQ(notices.size(), 3u);
  EXPECT_EQ(count("loadCameraDriver()"), 2);

  await(controller->camera().unregister());
  EXPECT_EQ(plugin.calls.back(), "virtualCameraStatus()");
  EXPECT_EQ(count("stopVirtualCamera()"), 1);
  EXPECT_EQ(count("registerVirtualCamera()"), 3);
}

// A first run with "vcamAutoStart" off: the camera is installed but stays off.
class FirstRunCameraOffTest : public FirstRunCameraTest {
 protected:
  void prepare() override {
    FirstRunCameraTest::prepare();
    store->setVcamAutoStart(false);
  }
};

TEST_F(FirstRunCameraOffTest, InstallsButLeavesTheCameraOff) {
  EXPECT_EQ(count("registerVirtualCamera()"), 1);
  plugin.replies["virtualCameraStatus"] = cameraStatus(true, false);
  ASSERT_TRUE(waitUntil([&] { return controller->camera().status().registered; }, 5s));
  testsupport::pump(2500ms);
  EXPECT_EQ(count("startVirtualCamera()"), 0);
  // Asked for by the user, an installation does switch it on.
  await(controller->camera().install());
  EXPECT_EQ(count("startVirtualCamera()"), 1);
}

// A later run (the fixture's camera is installed): it is switched on quietly by itself.
TEST_F(ControllerMediaTest, StartsAnInstalledCameraWithoutInstalling) {
  EXPECT_EQ(count("registerVirtualCamera()"), 0);
  EXPECT_EQ(count("startVirtualCamera()"), 1);
}

}  // namespace
