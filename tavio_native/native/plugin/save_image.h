// Still pictures of output frames: JPEG (quality 92) for ".jpg" and ".jpeg" in any case, PNG
// for every other extension or none. The alpha byte is ignored: the picture is opaque. The file
// appears under its name only once complete.
#pragma once

#include <string>

#include "tavio/image/image.h"

namespace tavio {

// False with `error` set to "Empty image", "Cannot wrap the frame" or "Cannot write the image".
bool SaveImage(const Image& frame, const std::string& path, std::string* error);

}  // namespace tavio
