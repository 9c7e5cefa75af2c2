// The command line of the tavio executable: --headless, --minimized, --help and --version. Parsed before Qt
// starts, so that --help needs no display.
#pragma once

#include <QString>

#include <optional>

namespace tavio::host {

struct CommandLine {
  bool headless = false;
  // Start in the tray with the window hidden (headless where there is no tray).
  bool minimized = false;
  // Set when the program should print `output` and end with this status instead of running
  // (help, version, a wrong option); status 0 prints to stdout, others to stderr.
  std::optional<int> exitCode;
  QString output;
};

CommandLine parseCommandLine(int argc, char** argv);

}  // namespace tavio::host
