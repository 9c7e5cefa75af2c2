// Slows down PIN guessing: six digits fall to a brute force in minutes on a LAN. After too many
// wrong PINs from one remote address within a window, that address is refused for a while
// without its PIN being checked at all. Other addresses are unaffected.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace lumacast {

struct PinThrottleOptions {
  int maxFailures = 5;
  std::chrono::milliseconds window{60000};
  std::chrono::milliseconds blockFor{60000};
};

class PinThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Options = PinThrottleOptions;

  explicit PinThrottle(Options options = {}, std::function<Clock::time_point()> now = Clock::now);

  // True while the address must be refused without checking.
  bool blocked(const std::string& address);
  // Records one wrong PIN; the failure that reaches the limit starts the block.
  void recordFailure(const std::string& address);

 private:
  struct Entry {
    std::deque<Clock::time_point> failures;
    Clock::time_point blockedUntil{};
  };
  void forgetOld(Clock::time_point now);

  Options options_;
  std::function<Clock::time_point()> now_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace lumacast
