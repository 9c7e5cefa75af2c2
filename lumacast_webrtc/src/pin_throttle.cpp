#include "lumacast_webrtc/pin_throttle.h"

namespace lumacast {

PinThrottle::PinThrottle(Options options, std::function<Clock::time_point()> now)
    : options_(options), now_(std::move(now)) {}

bool PinThrottle::blocked(const std::string& address) {
  const auto now = now_();
  forgetOld(now);
  auto it = entries_.find(address);
  return it != entries_.end() && now < it->second.blockedUntil;
}

void PinThrottle::recordFailure(const std::string& address) {
  const auto now = now_();
  forgetOld(now);
  Entry& entry = entries_[address];
  entry.failures.push_back(now);
  if (static_cast<int>(entry.failures.size()) >= options_.maxFailures) {
    entry.blockedUntil = now + options_.blockFor;
    entry.failures.clear();
  }
}

// Drops failures older than the window and entries with nothing left to remember, so a
// stream of addresses cannot grow the table without bound.
void PinThrottle::forgetOld(Clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& failures = it->second.failures;
    while (!failures.empty() && now - failures.front() > options_.window) failures.pop_front();
    if (failures.empty() && now >= it->second.blockedUntil) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace lumacast
