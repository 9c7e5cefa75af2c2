// toolkit: textures that native code draws into the app's views. Plain C++, no Qt.
// A provider hands out its latest picture on request (on whatever thread draws); the registry
// gives each provider an int64 id and tells the views when a new frame is available.
#pragma once

#include <cstdint>
#include <vector>

namespace toolkit {

// A picture: 4 bytes a pixel in the byte order B, G, R, A, rows packed (width * 4 bytes each).
struct PixelBuffer {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

class PixelProvider {
 public:
  virtual ~PixelProvider() = default;
  // Writes the latest picture into `buffer`, reusing its storage; false when there is none.
  // Called on the drawing thread.
  virtual bool copyPixels(PixelBuffer& buffer) = 0;
};

class TextureRegistry {
 public:
  virtual ~TextureRegistry() = default;
  // The provider must stay valid until it is unregistered.
  virtual std::int64_t registerTexture(PixelProvider* provider) = 0;
  // False for an unknown id.
  virtual bool markTextureFrameAvailable(std::int64_t id) = 0;
  // Once this returns, the provider is no longer used. False for an unknown id.
  virtual bool unregisterTexture(std::int64_t id) = 0;
};

}  // namespace toolkit
