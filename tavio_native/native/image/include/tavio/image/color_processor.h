#pragma once

#include <array>
#include <cstdint>

#include "tavio/image/adjustments.h"
#include "tavio/image/image.h"

namespace tavio {

// Colour adjustments and looks as three per-channel tables followed by a 12-bit fixed-point
// colour matrix. Configure when the adjustments change; Apply once per frame.
class ColorProcessor {
 public:
  // Rows and columns in the order blue, green, red; the fourth column is the additive offset.
  // Units of 1/4096.
  using Matrix = std::array<std::array<int32_t, 4>, 3>;

  void Configure(const Adjustments& adjustments);
  void Apply(Image& image) const;

  const Adjustments& adjustments() const { return adjustments_; }
  bool identity() const { return identity_; }
  bool matrix_active() const { return matrix_active_; }
  // Apply leaves every image as it is.
  bool changes_nothing() const { return identity_ || (tables_identity_ && !matrix_active_); }
  // Channel tables in the order blue, green, red.
  const std::array<std::array<uint8_t, 256>, 3>& tables() const { return tables_; }
  const Matrix& matrix() const { return matrix_; }

 private:
  Adjustments adjustments_;
  bool identity_ = true;
  bool tables_identity_ = false;  // every table maps i to i, so Apply may skip the lookups
  std::array<std::array<uint8_t, 256>, 3> tables_{};
  Matrix matrix_{};
  bool matrix_active_ = false;
};

}  // namespace tavio
