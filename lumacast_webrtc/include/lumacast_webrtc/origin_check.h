// Whether a browser request comes from a page of this computer. A web page anywhere may open a
// WebSocket to the receiver (cross-site WebSocket hijacking); the browser names the page in the
// Origin header, so requests are let in only when that origin's host is this computer itself.
// Plain functions; any thread (thisComputer reads the interfaces and the host name).
#pragma once

#include <string>
#include <vector>

namespace lumacast {

// The names under which this computer serves pages.
struct ComputerNames {
  std::string hostName;
  std::vector<std::string> addresses;  // every local address, as text
};

// The names of this computer now.
ComputerNames thisComputer();

// True for an Origin value ("scheme://host[:port]") whose host is "localhost", a loopback
// address, the host name or one of the addresses, with any scheme and port. Anything else
// ("null", a file page, another name, a malformed value) is foreign.
bool originIsThisComputer(const std::string& origin, const ComputerNames& names);

}  // namespace lumacast
