// A plug-in registered on a real Qt messenger and texture registry, with a client channel that
// calls it the way the app does.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "event_loop.h"
#include "tavio_native_plugin.h"
#include "toolkit/qt_plugin_registrar.h"

namespace testsupport {

struct PluginHarness {
  toolkit::QtMessenger messenger;
  toolkit::QtTextureRegistry textures;
  std::unique_ptr<toolkit::QtPluginRegistrar> registrar =
      std::make_unique<toolkit::QtPluginRegistrar>(messenger, textures);
  toolkit::MethodChannel client{messenger, "tavio_native"};
  tavio::TavioNativePlugin* plugin = nullptr;

  PluginHarness() {
    auto made = std::make_unique<tavio::TavioNativePlugin>(*registrar);
    plugin = made.get();
    registrar->addPlugin(std::move(made));
  }

  // Ends the plug-in (and the registrar that owns it).
  void endPlugin() {
    registrar.reset();
    plugin = nullptr;
  }

  toolkit::MethodReply call(const std::string& method, toolkit::Value arguments = {}) {
    std::optional<toolkit::MethodReply> got;
    client.invokeMethod(method, std::move(arguments), [&](toolkit::MethodReply reply) { got = std::move(reply); });
    waitUntil([&] { return got.has_value(); });
    return got.value_or(toolkit::MethodReply::noHandler());
  }

  // The result of a call that must succeed.
  toolkit::Value result(const std::string& method, toolkit::Value arguments = {}) {
    toolkit::MethodReply reply = call(method, std::move(arguments));
    EXPECT_EQ(reply.kind, toolkit::MethodReply::Kind::success) << method;
    return reply.result;
  }
};

}  // namespace testsupport
