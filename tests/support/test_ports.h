// TCP ports a test process may listen on without meeting another test process. Each process
// claims a block of its own below the kernel's ephemeral range, starting from its process id and
// moving on past blocks another process holds or any port of which is in use: ctest runs suites
// (and their sanitizer builds) side by side, and each suite's servers search upward from the
// first port they are given, with a media port next to the signalling port.
#pragma once

namespace testsupport {

struct PortRange {
  int first = 0;
  int last = 0;
};

// Where this process's servers start their search: the same range on every call, room for a
// few servers with their media ports at once.
PortRange serverPorts();

// `count` ports that no server of this process searches and no recent call got, for a test that
// must know which port a server takes next. They come round again once the block's spare ports
// are used up, long after the test that had them has ended. Main thread.
PortRange ownPorts(int count);

}  // namespace testsupport
