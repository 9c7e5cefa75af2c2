// Steady-clock time in nanoseconds: the one time base of frame, emit and rate bookkeeping.
#pragma once

#include <chrono>
#include <cstdint>

namespace tavio {

inline int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavio
