// The one error the protocol readers raise: the JSON does not form a valid message, settings
// patch or capability record. Readers never hand back a partial value.
#pragma once

#include <stdexcept>

namespace lumacast {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumacast
