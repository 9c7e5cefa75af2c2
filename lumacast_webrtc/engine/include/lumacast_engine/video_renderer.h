// Shows a received stream's video through a texture of the toolkit's registry, and hands each
// decoded frame to the frame sink installed for that texture id.
#pragma once

#include <cstdint>
#include <memory>

#include "lumacast_engine/peer_connection.h"

namespace lumacast {

class VideoRenderer {
 public:
  virtual ~VideoRenderer() = default;
  // Registers the texture; the id stays valid until dispose.
  virtual std::int64_t initialize() = 0;
  // A stream starts rendering, nullptr stops it.
  virtual void setSource(std::shared_ptr<MediaStream> stream) = 0;
  virtual void dispose() = 0;
};

}  // namespace lumacast
