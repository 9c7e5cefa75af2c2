// libFuzzer target for everything that reads JSON from a phone. DecodeError is the only
// acceptable failure; any other exception, a sanitizer report or a broken round trip is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lumacast_protocol/protocol.h"

using namespace lumacast;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void fuzzDecode(std::string_view text) {
  TavioMessage message;
  try {
    message = decode(text);
  } catch (const DecodeError&) {
    return;
  }
  // What we encode must decode again to the same JSON: the receiver re-sends what it reads.
  const std::string encoded = encode(message);
  check(toJson(decode(encoded)) == toJson(message));
}

void fuzzSettings(const ordered_json& json) {
  CameraSettings settings;
  try {
    settings = CameraSettings{}.merge(json);
  } catch (const DecodeError&) {
    return;
  }
  check(CameraSettings{}.merge(settings.toJson()) == settings);
}

void fuzzCaps(const ordered_json& json) {
  DeviceCaps caps;
  try {
    caps = DeviceCaps::fromJson(json);
  } catch (const DecodeError&) {
    return;
  }
  check(DeviceCaps::fromJson(caps.toJson()) == caps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzzDecode(text);
  // The settings and capability readers take JSON already parsed; feed them whatever parses.
  const ordered_json json = ordered_json::parse(text, nullptr, false);
  if (json.is_discarded()) return 0;
  fuzzSettings(json);
  fuzzCaps(json);
  // A message's own settings and caps objects, so that inputs shaped like messages reach them.
  if (json.is_object()) {
    for (const char* key : {"settings", "patch", "caps"}) {
      auto it = json.find(key);
      if (it == json.end()) continue;
      fuzzSettings(*it);
      fuzzCaps(*it);
    }
  }
  return 0;
}
