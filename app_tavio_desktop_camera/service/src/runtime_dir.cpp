/*
 * Finds the user's runtime directory and creates the folder inside it that holds the device
 * sockets.
 */
#include "tavio/camera/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavio::camera {

// An empty XDG_RUNTIME_DIR counts as unset; any other value is taken without testing that the
// directory exists.
bool runtimeDirectory(std::string* dir, std::string* error) {
  const char* env = std::getenv("XDG_RUNTIME_DIR");
  if (env && *env) {
    *dir = env;
    return true;
  }
  std::string fallback = "/run/user/" + std::to_string(::getuid());
  struct stat st{};
  if (::stat(fallback.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *dir = fallback;
    return true;
  }
  *error = "no runtime directory: XDG_RUNTIME_DIR is not set and " + fallback + " does not exist";
  return false;
}

bool devicesDirectory(std::string* dir, std::string* error) {
  std::string base;
  if (!runtimeDirectory(&base, error)) return false;
  std::string path = base + "/tavio-camera";
  // EEXIST is normal once the folder has been made; mode 0700 applies only when it is created.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  *dir = path;
  return true;
}

}  // namespace tavio::camera
