#pragma once

#include <type_traits>

namespace tavio {

namespace detail {
using RowRangeFn = void (*)(void* context, int begin, int end);
void ParallelForImpl(int n, RowRangeFn fn, void* context);
}  // namespace detail

// Runs fn(begin, end) over [0, n) split into row ranges on the process-wide work pool.
// Below 64 rows fn(0, n) runs once on the calling thread; otherwise the range is cut into
// min(2 * workers + 2, n) equal chunks (empty ones skipped) that the workers and the calling
// thread share. Calls are serialised; fn must write disjoint rows only and must not call
// ParallelFor itself. Taking fn by reference avoids an allocation per call.
template <class Fn>
void ParallelFor(int n, Fn&& fn) {
  using F = std::remove_reference_t<Fn>;
  detail::ParallelForImpl(
      n, [](void* context, int begin, int end) { (*static_cast<F*>(context))(begin, end); },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

// Number of pool workers besides the calling thread: min(max(cores the process may use, 2) - 1, 8)
// unless set. Creates the pool.
int ParallelWorkers();

// Replaces the pool by one with `workers` threads (clamped to 0..8; 0 runs every task on the
// calling thread). For tests and benchmarks.
void SetParallelWorkers(int workers);

}  // namespace tavio
