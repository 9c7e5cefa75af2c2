#include "test_ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

// Below the ports Linux hands out to client sockets (ip_local_port_range starts at 32768), so no
// connection takes one.
constexpr int kFirstPort = 20000;
constexpr int kEndPort = 32768;
constexpr int kBlockSize = 64;
constexpr int kBlocks = (kEndPort - kFirstPort) / kBlockSize;
// In a block: the claim, then the servers' range, then the ranges handed out one by one.
constexpr int kServerPorts = 32;

// A socket bound to the port on every IPv4 interface, as the servers bind, or -1. With `reuse`, as
// the servers do, an address that only closed connections still hold counts as free; without it
// the bind fails while any other socket has the port, even one that is bound and not yet listening.
int bound(int port, bool reuse) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The first port of this process's block. A listening socket on it, open until the process ends,
// is the claim: nobody else can bind that port, so a second process moves on to another block.
int blockStart() {
  static const int start = [] {
    for (int i = 0; i < kBlocks; ++i) {
      const int first = kFirstPort + (static_cast<int>(::getpid()) + i) % kBlocks * kBlockSize;
      const int claim = bound(first, false);
      if (claim < 0) continue;
      if (::listen(claim, 1) != 0) {
        ::close(claim);
        continue;
      }
      bool free = true;
      for (int port = first + 1; free && port < first + kBlockSize; ++port) {
        const int probe = bound(port, true);
        free = probe >= 0;
        if (free) ::close(probe);
      }
      if (free) return first;
      ::close(claim);
    }
    throw std::runtime_error("no free block of test ports from " + std::to_string(kFirstPort) + " to " +
                             std::to_string(kEndPort - 1));
  }();
  return start;
}

}  // namespace

PortRange serverPorts() {
  const int first = blockStart() + 1;
  return {first, first + kServerPorts - 1};
}

PortRange ownPorts(int count) {
  constexpr int spare = kBlockSize - 1 - kServerPorts;
  if (count > spare) throw std::runtime_error("a test process has only " + std::to_string(spare) + " ports of its own");
  static int next = 0;
  if (next + count > spare) next = 0;
  const int first = blockStart() + 1 + kServerPorts + next;
  next += count;
  return {first, first + count - 1};
}

}  // namespace testsupport
