// Where the camera service's sockets live.
#pragma once

#include <string>

namespace tavio::camera {

// $XDG_RUNTIME_DIR, else /run/user/<uid> if it exists; false with a message otherwise.
bool runtimeDirectory(std::string* dir, std::string* error);

// <runtime dir>/tavio-camera, where each served device has a socket named by its unique ID.
bool devicesDirectory(std::string* dir, std::string* error);

}  // namespace tavio::camera
