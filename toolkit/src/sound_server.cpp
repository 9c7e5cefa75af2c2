/*
 * Tells whether a PulseAudio server seems reachable, from the environment or by a trial connection
 * to the user's Unix socket that is closed at once.
 */
#include "toolkit/sound_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace toolkit {

bool soundServerReachable() {
  // A set variable, even an empty one, counts as reachable without a connection attempt.
  if (std::getenv("PULSE_SERVER") != nullptr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string path =
      (runtime != nullptr && *runtime != '\0' ? std::string(runtime) : "/run/user/" + std::to_string(getuid())) +
      "/pulse/native";
  sockaddr_un address{};
  // Strictly shorter, so that the terminating NUL copied below fits too.
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reachable = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return reachable;
}

}  // namespace toolkit
