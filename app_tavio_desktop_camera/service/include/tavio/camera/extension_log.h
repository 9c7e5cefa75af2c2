// Where a detached camera extension writes its messages: $XDG_STATE_HOME/tavio/camera-extension.log
// ($HOME/.local/state when XDG_STATE_HOME is unset), so that a failure can be explained later.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tavio::camera {

// A log past this size at start moves to <log>.1 (replacing the older one): at most two are kept.
inline constexpr size_t kExtensionLogLimit = 1024 * 1024;

std::string extensionLogPath();

// Opens the log for appending (close-on-exec), creating its directory, after moving an oversized
// log aside. -1 with a message when it cannot be opened.
int openExtensionLog(std::string* error);

// The first line the extension writes, which marks where its own lines begin.
std::string extensionStartLine(pid_t pid);

// The last line holding anything that the extension with this process ID wrote after its start
// line, or "" when it wrote none (lines of earlier runs are never its own).
std::string lastExtensionLogLine(pid_t pid);

}  // namespace tavio::camera
