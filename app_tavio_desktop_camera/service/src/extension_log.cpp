/*
 * Picks the log's path, opens it for appending, and reads back the last message of one process.
 * The two ends meet in the start line: the extension must write extensionStartLine() and a newline
 * before anything else, or lastExtensionLogLine() finds nothing for its process ID.
 */
#include "tavio/camera/extension_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace tavio::camera {

namespace {
// Enough for the last line of any message the extension writes.
constexpr off_t kTailBytes = 4096;
// Also used without a process ID to spot where a later run begins, so writer and reader must share
// it.
constexpr std::string_view kStartPrefix = "tavio-camera: started (pid ";
}  // namespace

// An empty XDG_STATE_HOME counts as unset.
std::string extensionLogPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state && *state) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/state";
  }
  return base + "/tavio/camera-extension.log";
}

int openExtensionLog(std::string* error) {
  const std::string path = extensionLogPath();
  std::error_code ec;
  // The error code is not looked at, because a missing directory makes the open below fail with a
  // message.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && size_t(st.st_size) > kExtensionLogLimit)
    ::rename(path.c_str(), (path + ".1").c_str());
  // With O_APPEND each write lands at the current end, even when two processes share the log.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) *error = "cannot open " + path + ": " + std::strerror(errno);
  return fd;
}

std::string extensionStartLine(pid_t pid) { return std::string(kStartPrefix) + std::to_string(pid) + ")"; }

std::string lastExtensionLogLine(pid_t pid) {
  int fd = ::open(extensionLogPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st{};
  std::string tail;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    // A log of 10000 bytes is read from offset 5904.
    off_t from = st.st_size > kTailBytes ? st.st_size - kTailBytes : 0;
    tail.resize(size_t(st.st_size - from));
    ssize_t n = ::pread(fd, tail.data(), tail.size(), from);
    tail.resize(n > 0 ? size_t(n) : 0);
  }
  ::close(fd);
  const std::string start = extensionStartLine(pid) + "\n";
  // Searching from the end picks the newest run when a process ID was reused.
  size_t own = tail.rfind(start);
  if (own == std::string::npos || (own > 0 && tail[own - 1] != '\n')) return {};
  tail.erase(0, own + start.size());
  // A later run's lines are not its own.
  if (tail.rfind(kStartPrefix, 0) == 0) tail.clear();
  if (size_t later = tail.find("\n" + std::string(kStartPrefix)); later != std::string::npos) tail.erase(later);
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
  // For "a\nb" this gives "b"; a single line is returned whole.
  size_t last = tail.rfind('\n');
  return last == std::string::npos ? tail : tail.substr(last + 1);
}

}  // namespace tavio::camera
