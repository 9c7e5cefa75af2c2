// Signalling messages between phone and receiver: one JSON object per WebSocket text frame, its
// type name under "t" and the body keys beside it. Every kind encodes and decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/caps.h"
#include "lumacast_protocol/decode_error.h"

namespace lumacast {

// Carried as "v" in hello.
inline constexpr std::int64_t kProtocolVersion = 1;

enum class RejectReason { badPin, versionMismatch, busy, blocked };
enum class SenderPlatform { android, ios, other };
// The kind of network link to a phone; never sent on the wire.
enum class LinkTransport { wifi, usb, hotspot, unknown };

std::string_view name(RejectReason value);
std::string_view name(SenderPlatform value);
std::string_view name(LinkTransport value);

// Field names are the wire keys. Optional fields hold their decode defaults.

struct HelloMessage {
  static constexpr std::string_view kType = "hello";
  std::int64_t v = 0;
  std::string pin;
  std::string deviceId;  // stable identity: keys trust, names and session replacement
  std::string name = "Phone";
  SenderPlatform platform = SenderPlatform::other;
  std::optional<std::string> model;
  DeviceCaps caps;
  std::string transport = "wifi";  // informational; the receiver judges the link itself

  static HelloMessage fromJson(const ordered_json& object);
  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const HelloMessage&, const HelloMessage&) = default;
};

struct WelcomeMessage {
  static constexpr std::string_view kType = "welcome";
  std::string sessionId;
  std::string receiverName = "Tavio";
  std::int64_t slot = 0;
  ordered_json limits = ordered_json::object();

  static WelcomeMessage fromJson(const ordered_json& object);
  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const WelcomeMessage&, const WelcomeMessage&) = default;
};

struct RejectMessage {
  static constexpr std::string_view kType = "reject";
  RejectReason reason = RejectReason::blocked;

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const RejectMessage&, const RejectMessage&) = default;
};

struct OfferMessage {
  static constexpr std::string_view kType = "offer";
  std::string sdp;

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const OfferMessage&, const OfferMessage&) = default;
};

struct AnswerMessage {
  static constexpr std::string_view kType = "answer";
  std::string sdp;

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const AnswerMessage&, const AnswerMessage&) = default;
};

struct IceMessage {
  static constexpr std::string_view kType = "ice";
  std::string candidate;
  std::optional<std::string> sdpMid;
  std::optional<std::int64_t> sdpMLineIndex;

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const IceMessage&, const IceMessage&) = default;
};

// patch: CameraSettings JSON keys with their new values, only the keys to change.
struct ControlMessage {
  static constexpr std::string_view kType = "control";
  ordered_json patch = ordered_json::object();

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const ControlMessage&, const ControlMessage&) = default;
};

struct StateMessage {
  static constexpr std::string_view kType = "state";
  CameraSettings settings;
  std::optional<std::int64_t> battery;  // percent
  bool charging = false;
  std::optional<std::string> thermal;
  bool streaming = true;
  std::optional<DeviceCaps> caps;

  static StateMessage fromJson(const ordered_json& object);
  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const StateMessage&, const StateMessage&) = default;
};

// The receiver sends one action: "nextLens" with empty args.
struct ActionMessage {
  static constexpr std::string_view kType = "action";
  std::string name;
  ordered_json args = ordered_json::object();

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const ActionMessage&, const ActionMessage&) = default;
};

struct PingMessage {
  static constexpr std::string_view kType = "ping";
  std::int64_t ts = 0;  // milliseconds, sender's choice of origin

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const PingMessage&, const PingMessage&) = default;
};

struct PongMessage {
  static constexpr std::string_view kType = "pong";
  std::int64_t ts = 0;  // the answered ping's ts, unchanged

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const PongMessage&, const PongMessage&) = default;
};

struct ByeMessage {
  static constexpr std::string_view kType = "bye";
  // The receiver sends "replaced", "timeout", "kicked" or "shutdown".
  std::optional<std::string> reason;

  std::string type() const { return std::string(kType); }
  ordered_json body() const;
  friend bool operator==(const ByeMessage&, const ByeMessage&) = default;
};

// Any other or missing "t", kept verbatim so that re-encoding reproduces it.
struct UnknownMessage {
  ordered_json object = ordered_json::object();

  // The object's "t" when it is a string, else "?".
  std::string type() const;
  // The object without "t".
  ordered_json body() const;
  friend bool operator==(const UnknownMessage&, const UnknownMessage&) = default;
};

using TavioMessage =
    std::variant<HelloMessage, WelcomeMessage, RejectMessage, OfferMessage, AnswerMessage,
                 IceMessage, ControlMessage, StateMessage, ActionMessage, PingMessage,
                 PongMessage, ByeMessage, UnknownMessage>;

std::string type(const TavioMessage& message);
ordered_json body(const TavioMessage& message);
// "t" first, then the body keys.
ordered_json toJson(const TavioMessage& message);
// Compact JSON text of toJson. Invalid UTF-8 in a string is replaced rather than thrown on.
std::string encode(const TavioMessage& message);

// Parses one frame's text. Throws DecodeError for invalid JSON, a non-object, a non-string "t",
// a missing required field or a field of the wrong JSON type.
TavioMessage decode(std::string_view text);
// Dispatches on "t" (exact, case-sensitive); unknown or missing types give UnknownMessage.
TavioMessage fromJson(const ordered_json& object);

}  // namespace lumacast
