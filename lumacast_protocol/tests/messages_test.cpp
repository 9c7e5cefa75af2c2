/*
 * Exercises the message layer in both directions: decode turns text into a TavioMessage variant,
 * and encode turns a variant into compact text with "t" first and the other keys in a fixed order.
 * Tables of input and exact output pin defaults, number conversion and key order, a list of bad
 * inputs pins what throws DecodeError, and a round trip compares the variants themselves. Types
 * that are not recognised travel through as UnknownMessage with their content intact. Expected
 * text for nested capabilities and settings is built by those types' own toJson, so their layout
 * is not pinned here.
 */
#include "lumacast_protocol/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumacast;

namespace {

// The JSON text of a capabilities record decoded from the given object.
std::string capsFrom(const char* object) {
  // Takes the same path as a nested "caps" value, so a change to the capabilities defaults alters
  // both sides of a comparison together and leaves these tests passing.
  return DeviceCaps::fromJson(ordered_json::parse(object)).toJson().dump();
}

// Merges onto default settings, so the object needs to name just the values that differ; "{}"
// gives the plain defaults.
std::string settingsFrom(const char* object) {
  return CameraSettings{}.merge(ordered_json::parse(object)).toJson().dump();
}

}  // namespace

TEST(MessagesTest, DecodeThenEncode) {
  // Each row gives the input, the type name it decodes to and the exact text that encoding gives
  // back. Fractions are cut toward zero, so 1.9 becomes 1 and -2.5 becomes -2. A ts outside the
  // signed 64-bit range is clamped: 1e300 and 18446744073709551615 both give 9223372036854775807.
  // Keys may arrive in any order, and defaults are written out on encoding.
  struct Case {
    std::string text;
    // For a message without a usable "t" (missing or null) this is "?", and the encoded form then
    // carries "t":"?". Matching is case-sensitive: "Hello" is an unknown type, and a platform of
    // "Android" becomes other.
    std::string type;
    // Absent optional values are not all written alike: ice writes null for sdpMid and
    // sdpMLineIndex, state writes null for battery and thermal, while hello's model, state's caps
    // and bye's reason are left out. Leniency differs too: a state whose caps is 5 decodes without
    // caps, but a hello with the same value throws.
    std::string encoded;
  } cases[] = {
      {R"({"t":"hello"})", "hello",
       R"({"t":"hello","v":0,"pin":"","deviceId":"","name":"Phone","platform":"other","caps":)" +
           capsFrom("{}") + R"(,"transport":"wifi"})"},
      {R"({"transport":"usb","caps":{"maxFps":60},"model":"Pixel 8","platform":"android",)"
       R"("name":"Pixel","deviceId":"d-1","pin":"012345","v":1.9,"t":"hello"})",
       "hello",
       R"({"t":"hello","v":1,"pin":"012345","deviceId":"d-1","name":"Pixel","platform":"android",)"
       R"("model":"Pixel 8","caps":)" +
           capsFrom(R"({"maxFps":60})") + R"(,"transport":"usb"})"},
      // Optional fields sent as null take their defaults.
      {R"({"t":"hello","v":null,"pin":null,"name":null,"model":null,"caps":null})", "hello",
       R"({"t":"hello","v":0,"pin":"","deviceId":"","name":"Phone","platform":"other","caps":)" +
           capsFrom("{}") + R"(,"transport":"wifi"})"},
      {R"({"t":"hello","platform":"Android"})", "hello",
       R"({"t":"hello","v":0,"pin":"","deviceId":"","name":"Phone","platform":"other","caps":)" +
           capsFrom("{}") + R"(,"transport":"wifi"})"},
      {R"({"t":"hello","platform":7,"v":-2.5})", "hello",
       R"({"t":"hello","v":-2,"pin":"","deviceId":"","name":"Phone","platform":"other","caps":)" +
           capsFrom("{}") + R"(,"transport":"wifi"})"},
      {R"({"t":"welcome"})", "welcome",
       R"({"t":"welcome","sessionId":"","receiverName":"Tavio","slot":0,"limits":{}})"},
      {R"({"t":"welcome","limits":{"maxPhones":4},"slot":2.7,"receiverName":"Desk",)"
       R"("sessionId":"s"})",
       "welcome",
       R"({"t":"welcome","sessionId":"s","receiverName":"Desk","slot":2,)"
       R"("limits":{"maxPhones":4}})"},
      {R"({"t":"reject","reason":"busy"})", "reject", R"({"t":"reject","reason":"busy"})"},
      {R"({"t":"reject","reason":"BUSY"})", "reject", R"({"t":"reject","reason":"blocked"})"},
      {R"({"t":"reject","reason":3})", "reject", R"({"t":"reject","reason":"blocked"})"},
      {R"({"t":"reject"})", "reject", R"({"t":"reject","reason":"blocked"})"},
      {R"({"t":"offer","sdp":"v=0\r\n"})", "offer", R"({"t":"offer","sdp":"v=0\r\n"})"},
      {R"({"sdp":"","t":"answer"})", "answer", R"({"t":"answer","sdp":""})"},
      {R"({"t":"ice","candidate":"c"})", "ice",
       R"({"t":"ice","candidate":"c","sdpMid":null,"sdpMLineIndex":null})"},
      {R"({"t":"ice","sdpMLineIndex":1,"sdpMid":"0","candidate":"c"})", "ice",
       R"({"t":"ice","candidate":"c","sdpMid":"0","sdpMLineIndex":1})"},
      {R"({"t":"control","patch":null})", "control", R"({"t":"control","patch":{}})"},
      {R"({"t":"control"})", "control", R"({"t":"control","patch":{}})"},
      // A patch is carried verbatim: the receiver of the patch interprets it.
      {R"({"t":"control","patch":{"zoom":2,"bogus":[1]}})", "control",
       R"({"t":"control","patch":{"zoom":2,"bogus":[1]}})"},
      {R"({"t":"state"})", "state",
       R"({"t":"state","settings":)" + settingsFrom("{}") +
           R"(,"battery":null,"charging":false,"thermal":null,"streaming":true})"},
      {R"({"t":"state","caps":5,"charging":"true","streaming":0})", "state",
       R"({"t":"state","settings":)" + settingsFrom("{}") +
           R"(,"battery":null,"charging":false,"thermal":null,"streaming":true})"},
      {R"({"t":"state","settings":null,"caps":{},"charging":true,"streaming":false,)"
       R"("battery":87.6,"thermal":"fair"})",
       "state",
       R"({"t":"state","settings":)" + settingsFrom("{}") +
           R"(,"battery":87,"charging":true,"thermal":"fair","streaming":false,"caps":)" +
           capsFrom("{}") + "}"},
      {R"({"t":"state","settings":{"fps":60,"codec":"hevc"}})", "state",
       R"({"t":"state","settings":)" + settingsFrom(R"({"fps":60,"codec":"hevc"})") +
           R"(,"battery":null,"charging":false,"thermal":null,"streaming":true})"},
      {R"({"t":"action","name":"nextLens"})", "action",
       R"({"t":"action","name":"nextLens","args":{}})"},
      {R"({"t":"action","args":null,"name":"nextLens"})", "action",
       R"({"t":"action","name":"nextLens","args":{}})"},
      {R"({"t":"ping","ts":12.9})", "ping", R"({"t":"ping","ts":12})"},
      {R"({"t":"pong","ts":-12.9})", "pong", R"({"t":"pong","ts":-12})"},
      {R"({"t":"ping","ts":1e300})", "ping", R"({"t":"ping","ts":9223372036854775807})"},
      {R"({"t":"ping","ts":-1e300})", "ping", R"({"t":"ping","ts":-9223372036854775808})"},
      {R"({"t":"ping","ts":18446744073709551615})", "ping",
       R"({"t":"ping","ts":9223372036854775807})"},
      {R"({"t":"bye"})", "bye", R"({"t":"bye"})"},
      {R"({"t":"bye","reason":null})", "bye", R"({"t":"bye"})"},
      {R"({"t":"bye","reason":"timeout"})", "bye", R"({"t":"bye","reason":"timeout"})"},
      {R"({"t":"Hello","pin":"1"})", "Hello", R"({"t":"Hello","pin":"1"})"},
      {R"({"x":1})", "?", R"({"t":"?","x":1})"},
      {R"({"t":null,"x":1})", "?", R"({"t":"?","x":1})"},
      {R"({"t":"custom","x":1})", "custom", R"({"t":"custom","x":1})"},
      {R"({"x":[1,{"y":null}],"t":"custom"})", "custom", R"({"t":"custom","x":[1,{"y":null}]})"},
      {"  {\"t\" : \"bye\"}\n", "bye", R"({"t":"bye"})"},
      {R"({"t":"custom","a":[[[[[[[[[[{}]]]]]]]]]]})", "custom",
       R"({"t":"custom","a":[[[[[[[[[[{}]]]]]]]]]]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TavioMessage message = decode(c.text);
    EXPECT_EQ(type(message), c.type);
    // The exact text matters, not just an equivalent object: key order and the presence of
    // defaults are part of what is checked.
    EXPECT_EQ(encode(message), c.encoded);
  }
}

TEST(MessagesTest, UnknownTypesKeepTheWholeObject) {
  const TavioMessage message = decode(R"({"t":"Hello","pin":"1"})");
  // The assertion must stop the test on failure, because std::get on another alternative would
  // throw.
  ASSERT_TRUE(std::holds_alternative<UnknownMessage>(message));
  // The stored object still includes "t", which is how encode can give the original type name
  // back.
  EXPECT_EQ(std::get<UnknownMessage>(message).object,
            ordered_json::parse(R"({"t":"Hello","pin":"1"})"));
  // body returns the members without "t", the part that is left once the type has been dealt with.
  EXPECT_EQ(body(message), ordered_json::parse(R"({"pin":"1"})"));
}

TEST(MessagesTest, UndecodableInputThrowsDecodeError) {
  // One hundred nested arrays form valid JSON, so depth alone is the reason for rejection. The row
  // with ten nested arrays in DecodeThenEncode must still pass, which puts the limit somewhere
  // between the two.
  std::string deep = R"({"t":"custom","a":)" + std::string(100, '[') + std::string(100, ']') + "}";
  // Covers text that is not JSON, JSON that is not an object, a "t" that is present but not a
  // string, and known types with a required field missing or a field of the wrong type. A missing
  // or null "t" is not an error, but 5 is. Null counts as missing, so it is fatal for sdp and ts,
  // which have no default. 1e400 does not fit a double, and that failure also has to surface as
  // DecodeError.
  const std::string cases[] = {
      "",
      "not json",
      "[1,2]",
      R"("hello")",
      "42",
      "null",
      R"({"t":"bye"} trailing)",
      R"({"t":5})",
      R"({"t":true})",
      R"({"t":["hello"]})",
      R"({"t":"offer"})",
      R"({"t":"offer","sdp":null})",
      R"({"t":"answer","sdp":1})",
      R"({"t":"ping"})",
      R"({"t":"ping","ts":null})",
      R"({"t":"ping","ts":"1"})",
      R"({"t":"pong","ts":true})",
      R"({"t":"ping","ts":1e400})",
      R"({"t":"hello","caps":5})",
      R"({"t":"hello","caps":{"lenses":[{}]}})",
      R"({"t":"hello","v":"1"})",
      R"({"t":"hello","pin":123456})",
      R"({"t":"hello","name":[]})",
      R"({"t":"hello","model":1})",
      R"({"t":"hello","transport":{}})",
      R"({"t":"welcome","limits":[]})",
      R"({"t":"welcome","slot":"1"})",
      R"({"t":"welcome","sessionId":1})",
      R"({"t":"ice"})",
      R"({"t":"ice","candidate":"c","sdpMid":0})",
      R"({"t":"ice","candidate":"c","sdpMLineIndex":"0"})",
      R"({"t":"control","patch":[]})",
      R"({"t":"state","settings":5})",
      R"({"t":"state","settings":{"fps":"x"}})",
      R"({"t":"state","battery":"50"})",
      R"({"t":"state","thermal":1})",
      R"({"t":"state","caps":{"maxFps":"60"}})",
      R"({"t":"action"})",
      R"({"t":"action","name":"x","args":[]})",
      R"({"t":"bye","reason":1})",
      deep,
  };
  // Errors raised by the JSON parser or by the nested capabilities and settings readers must
  // arrive as DecodeError too; another exception type fails the test.
  for (const auto& text : cases) EXPECT_THROW(decode(text), DecodeError) << text;
  // Enters below the text parser, so the check that the top level is an object has to sit in
  // fromJson and not just in decode.
  EXPECT_THROW(fromJson(ordered_json::array({1, 2})), DecodeError);
}

TEST(MessagesTest, EncodeWritesTypeFirstAndTableOrder) {
  // Only v, platform and model are set, so the expected text also shows what a default-constructed
  // message sends for the rest, including the name "Phone" and the wifi transport.
  HelloMessage hello;
  hello.v = kProtocolVersion;
  hello.platform = SenderPlatform::ios;
  hello.model = "iPhone15,2";
  StateMessage state;
  state.battery = 40;
  // Default capabilities are still present capabilities: the "caps" key is written here, whereas a
  // state with no caps omits it.
  state.caps = DeviceCaps{};
  // Messages are built directly, without decoding first. An sdpMLineIndex of 0 is written as 0 and
  // not taken for an absent value. An UnknownMessage whose object has no "t" gets "?", and one
  // that holds "t" after other members still has it moved to the front.
  struct Case {
    TavioMessage message;
    std::string encoded;
  } cases[] = {
      {IceMessage{"c", std::nullopt, 0},
       R"({"t":"ice","candidate":"c","sdpMid":null,"sdpMLineIndex":0})"},
      {ByeMessage{}, R"({"t":"bye"})"},
      {ByeMessage{"kicked"}, R"({"t":"bye","reason":"kicked"})"},
      {RejectMessage{RejectReason::versionMismatch},
       R"({"t":"reject","reason":"versionMismatch"})"},
      {RejectMessage{RejectReason::badPin}, R"({"t":"reject","reason":"badPin"})"},
      {ActionMessage{"nextLens"}, R"({"t":"action","name":"nextLens","args":{}})"},
      {PingMessage{1234}, R"({"t":"ping","ts":1234})"},
      {PongMessage{1234}, R"({"t":"pong","ts":1234})"},
      {ControlMessage{{{"torch", true}}}, R"({"t":"control","patch":{"torch":true}})"},
      {WelcomeMessage{"s-1", "Desk", 2, {{"maxPhones", 4}}},
       R"({"t":"welcome","sessionId":"s-1","receiverName":"Desk","slot":2,)"
       R"("limits":{"maxPhones":4}})"},
      {UnknownMessage{{{"x", 1}}}, R"({"t":"?","x":1})"},
      {UnknownMessage{{{"x", 1}, {"t", "later"}}}, R"({"t":"later","x":1})"},
      {hello, R"({"t":"hello","v":1,"pin":"","deviceId":"","name":"Phone","platform":"ios",)"
              R"("model":"iPhone15,2","caps":)" + DeviceCaps{}.toJson().dump() +
                  R"(,"transport":"wifi"})"},
      {state, R"({"t":"state","settings":)" + CameraSettings{}.toJson().dump() +
                  R"(,"battery":40,"charging":false,"thermal":null,"streaming":true,"caps":)" +
                  DeviceCaps{}.toJson().dump() + "}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.message), c.encoded);
    // Checks the object that toJson builds separately from the text that encode produces, so a
    // failure shows which of the two steps changed.
    EXPECT_EQ(toJson(c.message), ordered_json::parse(c.encoded)) << c.encoded;
  }
  // Text that is not UTF-8 is replaced, never thrown on.
  EXPECT_EQ(encode(OfferMessage{"a\xff"}), "{\"t\":\"offer\",\"sdp\":\"a\xEF\xBF\xBD\"}");
}

TEST(MessagesTest, EveryKindSurvivesEncodeDecode) {
  // The transport is a plain string in this message, given last, and the empty braces before it
  // are default capabilities filled in below.
  HelloMessage hello{7, "123456", "dev", "Pixel", SenderPlatform::android, "Pixel 8", {}, "usb"};
  hello.caps.lenses = {{"0", LensFacing::front, LensKind::main, "Front"}};
  hello.caps.zoom = NumRange{1.0, 8.0};
  StateMessage state;
  // Nested braces become JSON by shape: a list of pairs that each start with a string is an
  // object, and other lists are arrays. Here that gives an object with fps 24 and a focusPoint
  // array of two numbers.
  state.settings = CameraSettings{}.merge({{"fps", 24}, {"focusPoint", {0.5, 0.25}}});
  state.battery = 12;
  state.charging = true;
  state.thermal = "serious";
  state.streaming = false;
  state.caps = hello.caps;
  // Both forms of the optional fields appear: ice and bye with and without them, and a filled
  // state next to a default one. The pong value 9007199254740993 is 2^53 + 1, which a double
  // cannot hold, so it survives only if ts stays an integer all the way. A null inside a control
  // patch must also be kept, not dropped as if absent.
  const std::vector<TavioMessage> messages = {
      hello,
      WelcomeMessage{"sess", "Studio", 3, {{"maxPhones", 4}, {"codecs", {"h264", "vp8"}}}},
      RejectMessage{RejectReason::busy},
      OfferMessage{"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"},
      AnswerMessage{"v=0"},
      IceMessage{"candidate:1 1 udp 1 10.0.0.2 5000 typ host", "0", 0},
      IceMessage{"candidate:2", std::nullopt, std::nullopt},
      ControlMessage{{{"zoom", 2.5}, {"lensId", nullptr}}},
      state,
      StateMessage{},
      ActionMessage{"nextLens", {{"direction", -1}}},
      PingMessage{-5},
      PongMessage{9007199254740993},
      ByeMessage{"shutdown"},
      ByeMessage{},
      UnknownMessage{{{"t", "future"}, {"data", {1, 2, 3}}}},
  };
  for (const auto& message : messages) {
    SCOPED_TRACE(encode(message));
    // Compares the variants, so both the alternative and its fields must match. That catches a
    // value lost on encoding, which a comparison of texts alone could miss.
    EXPECT_EQ(decode(encode(message)), message);
  }
}

// The same spellings appear in the encoded reject and hello messages, so renaming one changes what
// is sent and what is recognised on arrival, not just a display string.
TEST(MessagesTest, EnumerationNames) {
  EXPECT_EQ(name(RejectReason::badPin), "badPin");
  EXPECT_EQ(name(RejectReason::versionMismatch), "versionMismatch");
  EXPECT_EQ(name(RejectReason::busy), "busy");
  EXPECT_EQ(name(RejectReason::blocked), "blocked");
  EXPECT_EQ(name(SenderPlatform::android), "android");
  EXPECT_EQ(name(SenderPlatform::ios), "ios");
  EXPECT_EQ(name(SenderPlatform::other), "other");
  EXPECT_EQ(name(LinkTransport::wifi), "wifi");
  EXPECT_EQ(name(LinkTransport::usb), "usb");
  EXPECT_EQ(name(LinkTransport::hotspot), "hotspot");
  EXPECT_EQ(name(LinkTransport::unknown), "unknown");
}
