/*
 * Wraps the plug-in's method channel in typed coroutines. Each request packs its arguments into a
 * map and goes through _call, which turns the four kinds of reply into a value, nothing or an
 * exception. The wrappers then check the type of what came back before using it, and replace a
 * missing or unexpected reply by a neutral result such as false, -2 or a default status. So an
 * absent plug-in is quiet, while an error reported by the plug-in, or a method it does not
 * implement, is thrown to whoever awaits the task.
 */
#include "tavio_native/tavio_native.h"

#include "toolkit/qt_messenger.h"

namespace tavio::app {

using toolkit::Map;
using toolkit::Value;

namespace {

// Copies the bytes, so the message does not depend on the array staying alive or unchanged.
toolkit::Bytes toBytes(const QByteArray& data) {
  return toolkit::Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                        reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size());
}

Map imageArguments(const QByteArray& rgba, int width, int height) {
  return Map{{"rgba", toBytes(rgba)}, {"width", width}, {"height", height}};
}

bool isTrue(const Map& map, const char* key) {
  const Value* value = map.find(key);
  // The type is tested before asBool, so a missing key, a null or the number 1 all count as false.
  return value != nullptr && value->isBool() && value->asBool();
}

// A numeric result code; -2 when no plug-in answers (or the reply is not a number).
std::int64_t resultCode(const std::optional<Value>& reply) {
  if (!reply || !reply->isNumber()) return -2;
  // A real number is cut toward zero, so 3.7 gives 3.
  return reply->isInt() ? reply->asInt() : static_cast<std::int64_t>(reply->asDouble());
}

}  // namespace

// The text is put together from the members because the parameters have been moved from by then.
// For this to work, text_ must be declared after code_ and message_, as members are initialised in
// the order of their declaration.
TavioNativeException::TavioNativeException(std::string code, std::optional<std::string> message)
    : code_(std::move(code)),
      message_(std::move(message)),
      text_("TavioNativeException(" + code_ + "): " + message_.value_or("null")) {}

double PipelineStats::number(const char* key) const {
  const Value* value = map_.find(key);
  // A missing key and a measured zero look the same to the caller.
  return value != nullptr && value->isNumber() ? value->asNumber() : 0.0;
}

bool PipelineStats::flag(const char* key) const { return isTrue(map_, key); }

Map OutputBitmap::toMap() const {
  return Map{{"rgba", toBytes(rgba)}, {"width", width}, {"height", height},
             {"x", x},                {"y", y},         {"opacity", opacity}};
}

TavioNative& TavioNative::instance() {
  // Created on the first call and shared from then on; the language makes this first creation
  // thread-safe.
  static TavioNative native(toolkit::QtMessenger::instance());
  return native;
}

TavioNative::TavioNative(toolkit::Messenger& messenger) : _channel(messenger, kChannelName) {}

// The method name is taken by value because the coroutine still needs it after the wait, for the
// exception at the end. A reference could point to a string that is gone by then.
QCoro::Task<std::optional<Value>> TavioNative::_call(std::string method, Value arguments) {
  toolkit::MethodReply reply = co_await _channel.call(method, std::move(arguments));
  switch (reply.kind) {
    case toolkit::MethodReply::Kind::success:
      co_return std::move(reply.result);
    case toolkit::MethodReply::Kind::error:
      throw TavioNativeException(reply.error.code, reply.error.message);
    case toolkit::MethodReply::Kind::noHandler:
      // No plug-in is listening. This is not an error: the empty result lets each wrapper choose
      // its own neutral answer.
      co_return std::nullopt;
    case toolkit::MethodReply::Kind::notImplemented:
      // Leaves the switch for the throw below. Unlike a missing plug-in, a plug-in that does not
      // know the method is reported.
      break;
  }
  throw toolkit::MethodNotImplemented(method);
}

QCoro::Task<bool> TavioNative::attachSource(std::int64_t textureId) {
  Map arguments{{"textureId", textureId}};
  std::optional<Value> reply = co_await _call("attachSource", std::move(arguments));
  // True only when the plug-in answered with a true boolean; with no plug-in this is false.
  co_return reply && reply->isBool() && reply->asBool();
}

QCoro::Task<> TavioNative::detachSource(std::int64_t textureId) {
  Map arguments{{"textureId", textureId}};
  co_await _call("detachSource", std::move(arguments));
}

QCoro::Task<> TavioNative::setActiveSource(std::int64_t textureId) {
  Map arguments{{"textureId", textureId}};
  co_await _call("setActiveSource", std::move(arguments));
}

QCoro::Task<std::optional<std::int64_t>> TavioNative::createPreviewTexture() {
  std::optional<Value> reply = co_await _call("createPreviewTexture");
  // Covers both no plug-in and a reply that is not an integer, so the caller has one case to
  // handle.
  if (!reply || !reply->isInt()) co_return std::nullopt;
  co_return reply->asInt();
}

QCoro::Task<> TavioNative::setPreviewEnabled(bool enabled) {
  Map arguments{{"enabled", enabled}};
  co_await _call("setPreviewEnabled", std::move(arguments));
}

QCoro::Task<> TavioNative::setPreviewMaxSide(int maxSide) {
  Map arguments{{"maxSide", maxSide}};
  co_await _call("setPreviewMaxSide", std::move(arguments));
}

// Arguments are built in locals: g++ 12 mishandles temporaries made inside a co_await expression.
QCoro::Task<> TavioNative::configure(OutputSettings settings) {
  // This is the channel form, in which the colour look and background mode travel as indices.
  Map arguments = settings.toMap();
  co_await _call("configure", std::move(arguments));
}

QCoro::Task<> TavioNative::setOverlay(std::optional<OutputBitmap> overlay) {
  // Having no overlay is sent as an empty map; the call is still made, so the plug-in hears about
  // it.
  Map arguments = overlay ? overlay->toMap() : Map{};
  co_await _call("setOverlay", std::move(arguments));
}

QCoro::Task<> TavioNative::setBackgroundImage(QByteArray rgba, int width, int height) {
  Map arguments = imageArguments(rgba, width, height);
  co_await _call("setBackgroundImage", std::move(arguments));
}

QCoro::Task<> TavioNative::setPlaceholder(QByteArray rgba, int width, int height) {
  Map arguments = imageArguments(rgba, width, height);
  co_await _call("setPlaceholder", std::move(arguments));
}

QCoro::Task<VirtualCameraStatus> TavioNative::virtualCameraStatus() {
  std::optional<Value> reply = co_await _call("virtualCameraStatus");
  VirtualCameraStatus status;
  // Without a usable map the status keeps its default values.
  if (!reply || !reply->isMap()) co_return status;
  // A reference into the reply, which therefore has to stay alive until the last field is read.
  const Map& map = reply->asMap();
  status.loaded = isTrue(map, "loaded");
  status.registered = isTrue(map, "registered");
  status.running = isTrue(map, "running");
  status.connected = isTrue(map, "connected");
  status.awaitingApproval = isTrue(map, "awaitingApproval");
  // The path is copied only when it is text; otherwise dllPath keeps its default.
  if (const Value* path = map.find("dllPath"); path != nullptr && path->isString()) {
    status.dllPath = QString::fromStdString(path->asString());
  }
  co_return status;
}

QCoro::Task<std::int64_t> TavioNative::registerVirtualCamera(bool install) {
  Map arguments{{"install", install}};
  // The plug-in's own codes pass through unchanged, and -2 stands for no usable answer. An error
  // reply still arrives as an exception and not as a code.
  co_return resultCode(co_await _call("registerVirtualCamera", std::move(arguments)));
}

QCoro::Task<std::int64_t> TavioNative::loadCameraDriver(bool askAgain) {
  Map arguments{{"askAgain", askAgain}};
  co_return resultCode(co_await _call("loadCameraDriver", std::move(arguments)));
}

// The result is dropped, but awaiting it matters: an error reply is thrown from here.
QCoro::Task<> TavioNative::startVirtualCamera() { co_await _call("startVirtualCamera"); }

QCoro::Task<> TavioNative::stopVirtualCamera() { co_await _call("stopVirtualCamera"); }

QCoro::Task<> TavioNative::startRecording(RecordingRequest request) {
  // Qt strings are converted to UTF-8, so paths and device names with other letters survive the
  // channel.
  Map arguments{{"path", request.path.toStdString()},
                {"bitrateKbps", request.bitrateKbps},
                {"fps", request.fps},
                {"audio", request.audio},
                {"audioDevice", request.audioDevice.toStdString()},
                {"timelapse", request.timelapse}};
  co_await _call("startRecording", std::move(arguments));
}

QCoro::Task<> TavioNative::stopRecording() { co_await _call("stopRecording"); }

QCoro::Task<> TavioNative::snapshot(QString path) {
  Map arguments{{"path", path.toStdString()}};
  co_await _call("snapshot", std::move(arguments));
}

QCoro::Task<> TavioNative::loadSegmenter(QString path) {
  Map arguments{{"path", path.toStdString()}};
  co_await _call("loadSegmenter", std::move(arguments));
}

QCoro::Task<PipelineStats> TavioNative::stats() {
  std::optional<Value> reply = co_await _call("stats");
  // A missing or odd reply gives default statistics, so a caller that polls needs no special case
  // when there is no plug-in.
  if (!reply || !reply->isMap()) co_return PipelineStats();
  co_return PipelineStats(reply->asMap());
}

}  // namespace tavio::app
