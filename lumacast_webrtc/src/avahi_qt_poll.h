// Runs libavahi-client on the Qt event loop: an AvahiPoll whose watches are socket notifiers and
// whose timeouts are single-shot timers.
#pragma once

#include <avahi-common/watch.h>

namespace lumacast {

class AvahiQtPoll {
 public:
  AvahiQtPoll();
  AvahiQtPoll(const AvahiQtPoll&) = delete;
  AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

  // Valid as long as this object lives; every client made with it must be freed first.
  const AvahiPoll* api() const { return &api_; }

 private:
  AvahiPoll api_;
};

}  // namespace lumacast
