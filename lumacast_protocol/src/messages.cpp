/*
 * Translates between JSON text and the TavioMessage variant. Decoding parses under a nesting cap,
 * uses "t" to pick a reader from a table and lets that reader build the matching struct; a type
 * with no reader is kept whole as an UnknownMessage. Encoding visits the variant for its type and
 * body and writes the body's entries after "t". Many members fall back to defaults, but session
 * descriptions, candidates, action names and timestamps are required and throw DecodeError when
 * absent.
 */
#include "lumacast_protocol/messages.h"

#include <array>
#include <cstddef>
#include <utility>

#include "json_fields.h"

namespace lumacast {

namespace {

using namespace detail;

// The order must follow the enumerators of RejectReason: name indexes this table with the enum
// value, and readReject casts a found index back to the enum.
constexpr std::array<std::string_view, 4> kRejectNames{"badPin", "versionMismatch", "busy",
                                                       "blocked"};
// Read in both directions as well, by HelloMessage::fromJson and by name, so a new platform needs
// its entry at the enumerator's position.
constexpr std::array<std::string_view, 3> kPlatformNames{"android", "ios", "other"};
// Serves name(LinkTransport); HelloMessage::fromJson does not check its transport text against
// this table.
constexpr std::array<std::string_view, 4> kTransportNames{"wifi", "usb", "hotspot", "unknown"};

// Real messages nest a few levels; the cap keeps copying and writing a hostile frame from
// recursing deep enough to exhaust the stack.
constexpr int kMaxDepth = 64;

// Optional members: absent and null both give the default.
std::string stringOr(const ordered_json& object, const char* key, std::string fallback) {
  auto v = member(object, key);
  // The fallback covers absence and null, while a present value of another type still throws.
  return v && !v->is_null() ? toString(*v, key) : std::move(fallback);
}

std::optional<std::string> optString(const ordered_json& object, const char* key) {
  auto v = member(object, key);
  return v ? toStringOrNull(*v, key) : std::nullopt;
}

std::optional<std::int64_t> optInt64(const ordered_json& object, const char* key) {
  auto v = member(object, key);
  if (!v || v->is_null()) return std::nullopt;
  return toInt64(*v, key);
}

// Returns a copy, so the message built from it does not depend on the parsed document. A present
// value that is neither null nor an object throws.
ordered_json objectOrEmpty(const ordered_json& object, const char* key) {
  auto v = member(object, key);
  if (!v || v->is_null()) return ordered_json::object();
  if (!v->is_object()) typeError(key, "an object");
  return *v;
}

// Required members: absent and null both make the message undecodable.
const ordered_json& required(const ordered_json& object, const char* key) {
  auto v = member(object, key);
  if (!v || v->is_null()) throw DecodeError(std::string("missing \"") + key + "\"");
  // The reference points into object, which therefore has to outlive its use; the two wrappers
  // below convert it at once.
  return *v;
}

std::string requiredString(const ordered_json& object, const char* key) {
  return toString(required(object, key), key);
}

std::int64_t requiredInt64(const ordered_json& object, const char* key) {
  return toInt64(required(object, key), key);
}

// One reader per kind, each returning the whole message or throwing.
TavioMessage readHello(const ordered_json& j) { return HelloMessage::fromJson(j); }
TavioMessage readWelcome(const ordered_json& j) { return WelcomeMessage::fromJson(j); }

TavioMessage readReject(const ordered_json& j) {
  auto v = member(j, "reason");
  // A missing, non-string or unlisted reason becomes blocked, so an unfamiliar reason does not
  // make the rejection undecodable.
  auto i = v ? indexOf(kRejectNames, *v) : std::nullopt;
  return RejectMessage{i ? static_cast<RejectReason>(*i) : RejectReason::blocked};
}

TavioMessage readOffer(const ordered_json& j) { return OfferMessage{requiredString(j, "sdp")}; }
TavioMessage readAnswer(const ordered_json& j) { return AnswerMessage{requiredString(j, "sdp")}; }

TavioMessage readIce(const ordered_json& j) {
  return IceMessage{requiredString(j, "candidate"), optString(j, "sdpMid"),
                    optInt64(j, "sdpMLineIndex")};
}

TavioMessage readControl(const ordered_json& j) {
  return ControlMessage{objectOrEmpty(j, "patch")};
}

TavioMessage readState(const ordered_json& j) { return StateMessage::fromJson(j); }

TavioMessage readAction(const ordered_json& j) {
  return ActionMessage{requiredString(j, "name"), objectOrEmpty(j, "args")};
}

// The timestamp passes through toInt64, so a fractional 12.9 is read as 12.
TavioMessage readPing(const ordered_json& j) { return PingMessage{requiredInt64(j, "ts")}; }
TavioMessage readPong(const ordered_json& j) { return PongMessage{requiredInt64(j, "ts")}; }
TavioMessage readBye(const ordered_json& j) { return ByeMessage{optString(j, "reason")}; }

using Reader = TavioMessage (*)(const ordered_json&);

// Matched in this order, exactly and case-sensitively.
constexpr std::pair<std::string_view, Reader> kReaders[] = {
    {HelloMessage::kType, readHello},     {WelcomeMessage::kType, readWelcome},
    {RejectMessage::kType, readReject},   {OfferMessage::kType, readOffer},
    {AnswerMessage::kType, readAnswer},   {IceMessage::kType, readIce},
    {ControlMessage::kType, readControl}, {StateMessage::kType, readState},
    {ActionMessage::kType, readAction},   {PingMessage::kType, readPing},
    {PongMessage::kType, readPong},       {ByeMessage::kType, readBye},
};

}  // namespace

// The value indexes the table without a bounds check, so callers must pass a declared enumerator.
// The same holds for the two overloads below.
std::string_view name(RejectReason value) { return kRejectNames[enumIndex(value)]; }
std::string_view name(SenderPlatform value) { return kPlatformNames[enumIndex(value)]; }
std::string_view name(LinkTransport value) { return kTransportNames[enumIndex(value)]; }

// Fills a default-constructed message member by member. Absent members are tolerated: v becomes 0,
// pin and deviceId become empty, and caps is decoded from an empty object. A member of the wrong
// type throws, except platform.
HelloMessage HelloMessage::fromJson(const ordered_json& object) {
  requireObject(object, "a message");
  HelloMessage m;
  m.v = optInt64(object, "v").value_or(0);
  m.pin = stringOr(object, "pin", "");
  m.deviceId = stringOr(object, "deviceId", "");
  m.name = stringOr(object, "name", "Phone");
  // An unlisted or non-string platform is ignored and leaves the value of the default-constructed
  // message.
  if (auto v = member(object, "platform"))
    if (auto i = indexOf(kPlatformNames, *v)) m.platform = static_cast<SenderPlatform>(*i);
  m.model = optString(object, "model");
  m.caps = DeviceCaps::fromJson(objectOrEmpty(object, "caps"));
  m.transport = stringOr(object, "transport", "wifi");
  return m;
}

ordered_json HelloMessage::body() const {
  ordered_json j = ordered_json::object();
  j["v"] = v;
  j["pin"] = pin;
  j["deviceId"] = deviceId;
  j["name"] = name;
  // Qualified because the data member called name hides the free function inside this class.
  j["platform"] = lumacast::name(platform);
  // An unset model is left out, whereas IceMessage writes its unset members as null; optString
  // reads both forms back as empty.
  if (model) j["model"] = *model;
  j["caps"] = caps.toJson();
  j["transport"] = transport;
  return j;
}

WelcomeMessage WelcomeMessage::fromJson(const ordered_json& object) {
  requireObject(object, "a message");
  return {stringOr(object, "sessionId", ""), stringOr(object, "receiverName", "Tavio"),
          optInt64(object, "slot").value_or(0), objectOrEmpty(object, "limits")};
}

ordered_json WelcomeMessage::body() const {
  ordered_json j = ordered_json::object();
  j["sessionId"] = sessionId;
  j["receiverName"] = receiverName;
  j["slot"] = slot;
  j["limits"] = limits;
  return j;
}

// A braced list of pairs that start with a string becomes a JSON object, so this yields one member
// and not a nested array.
ordered_json RejectMessage::body() const { return {{"reason", name(reason)}}; }
ordered_json OfferMessage::body() const { return {{"sdp", sdp}}; }
ordered_json AnswerMessage::body() const { return {{"sdp", sdp}}; }

ordered_json IceMessage::body() const {
  ordered_json j = ordered_json::object();
  j["candidate"] = candidate;
  j["sdpMid"] = valueOrNull(sdpMid);
  j["sdpMLineIndex"] = valueOrNull(sdpMLineIndex);
  return j;
}

ordered_json ControlMessage::body() const { return {{"patch", patch}}; }

StateMessage StateMessage::fromJson(const ordered_json& object) {
  requireObject(object, "a message");
  StateMessage m;
  // The patch is merged into a fresh default record, so settings missing from the message take
  // defaults, not values from an earlier state.
  m.settings = CameraSettings{}.merge(objectOrEmpty(object, "settings"));
  m.battery = optInt64(object, "battery");
  // Charging needs the literal true, so 1 or "true" reads as false.
  if (auto v = member(object, "charging")) m.charging = isTrue(*v);
  m.thermal = optString(object, "thermal");
  // Streaming leans the other way: a present value other than the literal false, even null, reads
  // as true.
  if (auto v = member(object, "streaming")) m.streaming = !isFalse(*v);
  // Caps that are not an object are skipped here, while in a hello they throw unless null.
  if (auto v = member(object, "caps"); v && v->is_object()) m.caps = DeviceCaps::fromJson(*v);
  return m;
}

ordered_json StateMessage::body() const {
  ordered_json j = ordered_json::object();
  j["settings"] = settings.toJson();
  j["battery"] = valueOrNull(battery);
  j["charging"] = charging;
  j["thermal"] = valueOrNull(thermal);
  j["streaming"] = streaming;
  if (caps) j["caps"] = caps->toJson();
  return j;
}

ordered_json ActionMessage::body() const {
  ordered_json j = ordered_json::object();
  j["name"] = name;
  j["args"] = args;
  return j;
}

ordered_json PingMessage::body() const { return {{"ts", ts}}; }
ordered_json PongMessage::body() const { return {{"ts", ts}}; }

ordered_json ByeMessage::body() const {
  ordered_json j = ordered_json::object();
  if (reason) j["reason"] = *reason;
  return j;
}

// Gives "?" when the stored value is no object or has no string under "t", so an untyped message
// still has a type to write.
std::string UnknownMessage::type() const {
  auto t = object.is_object() ? member(object, "t") : nullptr;
  return t && t->is_string() ? t->get<std::string>() : "?";
}

ordered_json UnknownMessage::body() const {
  ordered_json j = ordered_json::object();
  if (!object.is_object()) return j;
  // The key "t" is dropped because toJson writes it from type(); copying it here would overwrite
  // that entry.
  for (const auto& [key, value] : object.items())
    if (key != "t") j[key] = value;
  return j;
}

std::string type(const TavioMessage& message) {
  return std::visit([](const auto& m) { return m.type(); }, message);
}

ordered_json body(const TavioMessage& message) {
  return std::visit([](const auto& m) { return m.body(); }, message);
}

ordered_json toJson(const TavioMessage& message) {
  ordered_json j = ordered_json::object();
  // Written first because ordered_json keeps insertion order, which puts the type at the front of
  // the text.
  j["t"] = type(message);
  // The body needs a named variable: items() refers to the object it walks, and a temporary could
  // be destroyed before the loop runs.
  ordered_json entries = body(message);
  for (auto& [key, value] : entries.items()) j[key] = std::move(value);
  return j;
}

std::string encode(const TavioMessage& message) {
  // With the replace handler, invalid UTF-8 in a string is written as U+FFFD; the default strict
  // handler would throw. An indent of -1 keeps the text on one line.
  return toJson(message).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

TavioMessage decode(std::string_view text) {
  // The parser calls this as containers open, with depth 0 for the outermost one. With a cap of
  // 64, the 64th nested level has depth 63 and passes, and the 65th throws before its contents are
  // parsed.
  auto limitDepth = [](int depth, ordered_json::parse_event_t event, ordered_json&) {
    if ((event == ordered_json::parse_event_t::object_start ||
         event == ordered_json::parse_event_t::array_start) &&
        depth >= kMaxDepth)
      throw DecodeError("message nested too deeply");
    return true;
  };
  ordered_json parsed;
  try {
    parsed = ordered_json::parse(text.begin(), text.end(), limitDepth);
  } catch (const ordered_json::exception& e) {
    // Parser errors are rethrown so that malformed text reaches callers as the same exception type
    // as a bad field.
    throw DecodeError(e.what());
  }
  return fromJson(parsed);
}

TavioMessage fromJson(const ordered_json& object) {
  requireObject(object, "a message");
  auto t = member(object, "t");
  // An absent or null "t" falls through to UnknownMessage, but a number or other non-string there
  // is an error.
  if (t && !t->is_null()) {
    if (!t->is_string()) typeError("t", "a string");
    const auto& kind = t->get_ref<const std::string&>();
    for (const auto& [typeName, read] : kReaders)
      if (typeName == kind) return read(object);
  }
  // Keeps the entire object, "t" included, which lets type() and body() reproduce it when it is
  // encoded again.
  return UnknownMessage{object};
}

}  // namespace lumacast
