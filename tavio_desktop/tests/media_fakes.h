// Stand-ins for a phone's media: an engine whose connections the test drives, a renderer with a
// fixed texture id and the native plug-in's channel answered in the test.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lumacast_engine/peer_connection.h"
#include "lumacast_engine/video_renderer.h"
#include "toolkit/method_channel.h"

struct FakeTrack : lumacast::MediaStreamTrack {
  std::string id() const override { return "audio-1"; }
  std::string kind() const override { return "audio"; }
  bool enabled() const override { return on; }
  void setEnabled(bool value) override { on = value; }
  bool on = true;
};

// Has exactly one audio track. audioTracks() builds a new vector each time but shares the same
// track, so a change made through it shows up in track->on.
struct FakeStream : lumacast::MediaStream {
  std::string id() const override { return "s"; }
  std::vector<std::shared_ptr<lumacast::MediaStreamTrack>> audioTracks() const override { return {track}; }
  std::shared_ptr<FakeTrack> track = std::make_shared<FakeTrack>();
};

// Answers every offer at once; the test delivers the phone's stream through the handlers.
struct FakeConnection : lumacast::PeerConnection {
  void setHandlers(Handlers h) override { handlers = std::move(h); }
  QCoro::Task<> setRemoteDescription(lumacast::SessionDescription d) override {
    remote = std::move(d);
    co_return;
  }
  QCoro::Task<std::optional<lumacast::SessionDescription>> getRemoteDescription() override {
    co_return std::optional<lumacast::SessionDescription>(remote);
  }
  QCoro::Task<> addCandidate(lumacast::IceCandidate) override { co_return; }
  QCoro::Task<lumacast::SessionDescription> createAnswer() override {
    co_return lumacast::SessionDescription{"answer", "answer"};
  }
  QCoro::Task<> setLocalDescription(lumacast::SessionDescription) override { co_return; }
  QCoro::Task<std::vector<lumacast::StatsReport>> getStats() override { co_return reports; }
  QCoro::Task<> close() override { co_return; }
  Handlers handlers;
  std::optional<lumacast::SessionDescription> remote;
  // What getStats reports: nothing unless the test says.
  std::vector<lumacast::StatsReport> reports;
};

struct FakeEngine : lumacast::WebRtcEngine {
  // Keeps each connection under its concrete type while handing out the base pointer, so that a
  // test can reach the handlers of the latest one through connections.back().
  std::shared_ptr<lumacast::PeerConnection> createPeerConnection(const lumacast::RtcConfiguration&) override {
    connections.push_back(std::make_shared<FakeConnection>());
    return connections.back();
  }
  std::vector<lumacast::MediaDeviceInfo> enumerateDevices() const override { return devices; }
  void selectAudioOutput(std::string deviceId) override {
    // Throws before recording, so selected lists only the choices that succeeded.
    if (selectError) throw lumacast::EngineError(*selectError);
    selected.push_back(std::move(deviceId));
  }
  std::vector<std::shared_ptr<FakeConnection>> connections;
  std::vector<lumacast::MediaDeviceInfo> devices;
  std::vector<std::string> selected;
  std::optional<std::string> selectError;
};

struct FakeRenderer : lumacast::VideoRenderer {
  // Holds the log by reference, so the vector must outlive the renderer. The default id is the 7
  // that appears in the plug-in's recorded calls, such as "attachSource(7)".
  explicit FakeRenderer(std::vector<std::string>& log, std::int64_t id = 7) : log(log), id(id) {}
  std::int64_t initialize() override {
    log.push_back("initialize");
    return id;
  }
  // A null stream is logged as "no source", so clearing the picture can be told apart from setting
  // it.
  void setSource(std::shared_ptr<lumacast::MediaStream> stream) override {
    log.push_back(stream ? "source" : "no source");
  }
  void dispose() override { log.push_back("dispose"); }
  std::vector<std::string>& log;
  std::int64_t id;
};

// The native plug-in's channel, answered here: records each call as "method(argument)".
struct FakePlugin {
  explicit FakePlugin(toolkit::Messenger& messenger) : channel(messenger, "tavio_native") {
    channel.setMethodCallHandler([this](const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> r) {
      const toolkit::Value* id = call.arguments.isMap() ? call.arguments.asMap().find("textureId") : nullptr;
      calls.push_back(call.method + "(" + (id && id->isInt() ? std::to_string(id->asInt()) : std::string()) + ")");
      arguments[call.method] = call.arguments;
      if (const auto error = errors.find(call.method); error != errors.end()) {
        r->error("test", error->second);
        return;
      }
      // Like the plug-in, the statistics tell whether a recording runs.
      if (call.method == "startRecording" || call.method == "stopRecording") {
        statsReply.set("recording", call.method == "startRecording");
      }
      if (hold.count(call.method) != 0) {
        held[call.method] = std::move(r);
      } else if (const auto reply = replies.find(call.method); reply != replies.end()) {
        r->success(reply->second);
      } else if (call.method == "attachSource" && holdAttach) {
        heldAttach = std::move(r);
      } else if (call.method == "attachSource") {
        r->success(toolkit::Value(attachAnswer));
      } else if (call.method == "stats") {
        r->success(toolkit::Value(statsReply));
      } else {
        r->success();
      }
    });
  }
  ~FakePlugin() { channel.setMethodCallHandler(nullptr); }
  toolkit::MethodChannel channel;
  std::vector<std::string> calls;
  bool attachAnswer = true;
  // Keeps the next attach unanswered until the test answers heldAttach itself.
  bool holdAttach = false;
  std::unique_ptr<toolkit::MethodResult> heldAttach;
  // Calls of these methods stay unanswered until the test answers them in `held`.
  std::set<std::string> hold;
  std::map<std::string, std::unique_ptr<toolkit::MethodResult>> held;
  toolkit::Map statsReply;
  // Per method: a reply, or an error reply with this message.
  std::map<std::string, toolkit::Value> replies;
  std::map<std::string, std::string> errors;
  // The arguments of each method's last call.
  std::map<std::string, toolkit::Value> arguments;
};

