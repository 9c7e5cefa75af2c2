// Identifiers, names and formats of the "Tavio Camera" device, shared by the extension and its clients.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavio::camera {

// The four constants both sides must agree on.
struct Tavio final {
  Tavio() = delete;
  static constexpr std::string_view deviceID = "8F3A6C2E-4B1D-4E7A-9C55-1D2E3F4A5B60";
  static constexpr std::string_view sourceStreamID = "8F3A6C2E-4B1D-4E7A-9C55-1D2E3F4A5B61";
  static constexpr std::string_view sinkStreamID = "8F3A6C2E-4B1D-4E7A-9C55-1D2E3F4A5B62";
  static constexpr std::string_view clientsProperty = "4cc_vrcm_glob_0000";
};

inline constexpr std::string_view kDeviceName = "Tavio Camera";
inline constexpr std::string_view kDeviceModel = "Tavio Camera";
inline constexpr std::string_view kManufacturer = "Tavio";
inline constexpr std::string_view kSourceStreamName = "Tavio Camera.Video";
inline constexpr std::string_view kSinkStreamName = "Tavio Camera.Input";
inline constexpr std::string_view kWorkQueueLabel = "app.tavio.camera.frames";

constexpr uint32_t fourCC(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
         uint32_t(uint8_t(c[3]));
}
inline constexpr uint32_t kTransportTypeVirtual = fourCC("virt");
// Every frame is 4 bytes a pixel in the byte order B, G, R, A.
inline constexpr uint32_t kPixelFormatBGRA = fourCC("BGRA");

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

// Both streams offer these; the index is the active format index.
inline constexpr std::array<Size, 5> kFormats{{{1280, 720}, {1920, 1080}, {640, 360}, {854, 480}, {3840, 2160}}};

// A time as value / timescale seconds.
struct Duration {
  int64_t value = 0;
  int32_t timescale = 0;
  bool operator==(const Duration&) const = default;
};
inline constexpr Duration kFrameDuration{1, 30};

inline constexpr int kSinkBufferQueueSize = 2;
inline constexpr int kSinkBuffersRequiredForStartUp = 1;

}  // namespace tavio::camera
