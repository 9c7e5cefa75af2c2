// Drops outgoing packets inside the test's own network namespace with an nftables table of its
// own, removed again when the object goes: takes one transport away from a WebRTC link. Needs
// root in the namespace (tests run under unshare -n).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class DroppedTraffic {
 public:
  // `match` is an nftables match, such as "meta l4proto udp" or "tcp dport 47801".
  explicit DroppedTraffic(const QString& match);
  ~DroppedTraffic();
  DroppedTraffic(const DroppedTraffic&) = delete;
  DroppedTraffic& operator=(const DroppedTraffic&) = delete;

  // The rule is in place.
  bool active() const { return active_; }
  // Packets the rule has dropped so far; -1 when it cannot be read.
  std::int64_t packets() const;

 private:
  bool active_ = false;
};
