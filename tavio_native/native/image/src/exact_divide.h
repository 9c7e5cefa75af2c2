#pragma once

#include <cstdint>

namespace tavio {

// n / d (integer division) as a multiply and shift, for the per-pixel divisions by a count that
// is the same across a whole image. m = floor(2^32 / d) + 1 gives the exact quotient whenever
// n * d < 2^32, which holds for sums of up to d bytes while d < 4096; larger divisors divide.
class ExactDivide {
 public:
  explicit ExactDivide(uint32_t d) : d_(d), m_(d < 4096 ? (uint64_t{1} << 32) / d + 1 : 0) {}
  uint32_t operator()(uint32_t n) const {
    return m_ != 0 ? static_cast<uint32_t>((uint64_t{n} * m_) >> 32) : n / d_;
  }

 private:
  uint32_t d_;
  uint64_t m_;
};

}  // namespace tavio
