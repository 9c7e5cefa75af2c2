/*
 * Carries SIGINT and SIGTERM from the handler to the event loop through a non-blocking pipe. Below
 * the forcing count the handler writes one byte per signal, and the notifier's slot drains them,
 * emitting once for each. Pipe and counter are file-wide because a signal handler receives no
 * object.
 */
#include "signal_watcher.h"

#include <QSocketNotifier>

#include <atomic>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "host_log.h"

namespace {

int pipeFds[2] = {-1, -1};
// Lock-free, so the handler may count with it.
std::atomic<int> received{0};
// Written by hand (no Qt logging in a signal handler), tagged like the host's other lines.
constexpr char kForced[] = "tavio.host: interrupted a third time: ending at once, without finishing the shutdown\n";

void onSignal(int) {
  // fetch_add returns the old count: the third signal gets 2, and 2 + 1 reaches kForcingSignal.
  if (received.fetch_add(1) + 1 >= SignalWatcher::kForcingSignal) {
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kForced, sizeof kForced - 1);
    _exit(1);
  }
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(pipeFds[1], &byte, 1);
}

}  // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  received = 0;
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    ssize_t count = 0;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      for (ssize_t i = 0; i < count; ++i) Q_EMIT terminationRequested();
    }
    if (received.load() == kForcingSignal - 1) {
      qCWarning(tavio::host::lcHost).noquote() << "interrupt once more to end at once, without finishing";
    }
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

SignalWatcher::~SignalWatcher() {
  // Default handling comes back before the pipe closes, so that no later signal writes to a closed
  // descriptor.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  delete notifier_;
  for (int& fd : pipeFds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}
