/*
 * Exercises QtPluginRegistrar and loadPlugin with tasks posted from a worker thread, a plug-in
 * library loaded from disk, and loads that fail. The messenger and the textures are declared
 * before the registrar, which keeps references to them and so must be destroyed first. Posted
 * tasks are queued, so their effects are awaited with waitUntil.
 */
#include "toolkit/qt_plugin_registrar.h"

#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "event_loop.h"
#include "toolkit/plugin_loader.h"

using toolkit::MethodChannel;
using toolkit::MethodReply;
using toolkit::QtMessenger;
using toolkit::QtPluginRegistrar;
using toolkit::QtTextureRegistry;

namespace {

// A missing reply also comes back as noHandler; the failed EXPECT is what tells it from a real
// one.
MethodReply registrarRoundTrip(MethodChannel& channel, const std::string& method) {
  std::optional<MethodReply> got;
  channel.invokeMethod(method, {}, [&](MethodReply reply) { got = std::move(reply); });
  EXPECT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }));
  return got.value_or(MethodReply::noHandler());
}

}  // namespace

TEST(PluginRegistrarTest, PostedTasksRunOnTheMainThreadInOrder) {
  QtMessenger messenger;
  QtTextureRegistry textures;
  QtPluginRegistrar registrar(messenger, textures);
  std::vector<int> ran;
  bool allOnMain = true;
  std::thread worker([&] {
    for (int n = 0; n < 5; ++n) {
      registrar.postToMainThread([&, n] {
        allOnMain = allOnMain && QThread::currentThread() == messenger.thread();
        ran.push_back(n);
      });
    }
  });
  // Joining first puts tasks 0 to 4 in the queue before 5 is posted, which fixes the expected
  // order.
  worker.join();
  registrar.postToMainThread([&] { ran.push_back(5); });
  EXPECT_TRUE(ran.empty());  // never run inside the post
  ASSERT_TRUE(testsupport::waitUntil([&] { return ran.size() == 6; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(allOnMain);
}

TEST(PluginRegistrarTest, LoadsAPluginLibraryAndEndsItWithTheRegistrar) {
  QtMessenger messenger;
  QtTextureRegistry textures;
  // Outlives the registrar's block, so it can still call once the plug-in's destructor has cleared
  // the handler.
  MethodChannel client(messenger, "test_plugin");
  {
    QtPluginRegistrar registrar(messenger, textures);
    std::string error;
    ASSERT_TRUE(toolkit::loadPlugin(TOOLKIT_TEST_PLUGIN_PATH, "ToolkitTestPluginRegister", registrar, &error))
        << error;
    EXPECT_EQ(registrar.pluginCount(), 1u);
    MethodReply reply = registrarRoundTrip(client, "ping");
    EXPECT_EQ(reply.kind, MethodReply::Kind::success);
    EXPECT_EQ(reply.result, toolkit::Value("pong"));
    EXPECT_EQ(registrarRoundTrip(client, "other").kind, MethodReply::Kind::notImplemented);
  }
  EXPECT_EQ(registrarRoundTrip(client, "ping").kind, MethodReply::Kind::noHandler);
}

TEST(PluginRegistrarTest, LoadFailuresAreReported) {
  QtMessenger messenger;
  QtTextureRegistry textures;
  QtPluginRegistrar registrar(messenger, textures);
  std::string error;
  EXPECT_FALSE(toolkit::loadPlugin("/nonexistent/libnothing.so", "X", registrar, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // This library does open, so the call gets as far as the symbol lookup, whose error names the
  // entry point.
  EXPECT_FALSE(toolkit::loadPlugin(TOOLKIT_TEST_PLUGIN_PATH, "NoSuchEntry", registrar, &error));
  EXPECT_NE(error.find("NoSuchEntry"), std::string::npos);
  EXPECT_EQ(registrar.pluginCount(), 0u);
}
