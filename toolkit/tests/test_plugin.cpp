// A plug-in library for the loader test: answers "ping" on the channel "test_plugin" until the
// registrar that owns it ends.
#include <memory>

#include "toolkit/plugin_registrar.h"

namespace {

class EchoPlugin : public toolkit::Plugin {
 public:
  explicit EchoPlugin(toolkit::PluginRegistrar& registrar) : channel_(registrar.messenger(), "test_plugin") {
    channel_.setMethodCallHandler([](const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
      if (call.method == "ping") {
        result->success(toolkit::Value("pong"));
      } else {
        result->notImplemented();
      }
    });
  }
  ~EchoPlugin() override { channel_.setMethodCallHandler(nullptr); }

 private:
  toolkit::MethodChannel channel_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void ToolkitTestPluginRegister(toolkit::PluginRegistrar* registrar) {
  registrar->addPlugin(std::make_unique<EchoPlugin>(*registrar));
}
