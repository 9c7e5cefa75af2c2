/*
 * Turns the arguments into a CommandLine by comparing each one exactly with the known options. The
 * two mode flags accumulate over the loop, while help, version or an unknown option returns at
 * once with an exit status and the text to print.
 */
#include "command_line.h"

#include "tavio_version.h"

namespace tavio::host {

namespace {

QString usage() {
  return QStringLiteral(
      "Usage: tavio [--headless] [--minimized]\n"
      "Receives the pictures and sound of up to four phones running the Tavio app and publishes\n"
      "them as the camera \"Tavio Camera\".\n"
      "\n"
      "Options:\n"
      "  --headless   run without a window: pairing details and messages go to the terminal\n"
      "               (also the case when there is no display)\n"
      "  --minimized  start in the tray with the window hidden; without a tray, run headless\n"
      "               (how the receiver starts when you log in)\n"
      "  -h, --help   show this help and exit\n"
      "  --version    show the version and exit\n");
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine command;
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument == QLatin1String("--headless")) {
      command.headless = true;
    } else if (argument == QLatin1String("--minimized")) {
      command.minimized = true;
    } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      // Flags set so far are dropped and later arguments go unread: `--headless --help --bogus`
      // gives status 0 and the usage text.
      return {false, false, 0, usage()};
    } else if (argument == QLatin1String("--version")) {
      return {false, false, 0, QStringLiteral("tavio %1\n").arg(QLatin1String(tavio::kVersion))};
    } else {
      // Whatever has no exact match ends here, even an empty argument or `--headless=1`.
      return {false, false, 2, QStringLiteral("tavio: unknown option '%1'\n").arg(argument) + usage()};
    }
  }
  // exitCode is still unset here, which tells main to carry on.
  return command;
}

}  // namespace tavio::host
