#pragma once
// The relay's challenges: made from the peer's address, the current period and a secret of this
// relay process, so the relay keeps no state for a knock and only the address's owner can learn its
// challenge. A challenge stays good for the period it was made in and the next.
#include <cstdint>
#include <optional>

#include "platform/net/relay/RelayProtocol.h"

namespace platform::net {

class RelayChallenges {
 public:
  explicit RelayChallenges(double periodSeconds = 10);

  // `host` and `port` as ENet holds them.
  RelayChallenge For(uint32_t host, uint16_t port, double now) const;
  // The challenge whose connect data this is, when it is still good.
  std::optional<RelayChallenge> Matching(uint32_t host, uint16_t port, uint32_t connectData,
                                         double now) const;

 private:
  RelayChallenge Make(uint32_t host, uint16_t port, int64_t period) const;

  double periodSeconds_;
  unsigned char secret_[32];
};

}  // namespace platform::net
